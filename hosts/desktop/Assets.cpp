/*
 * Turns engine textures and strings into decoded images and keeps them, so that repeated requests
 * cost only a map lookup. openFont() has to succeed before text() can return anything, while
 * pictures need no font. picture() finds which part of a texture to show and leaves the loading to
 * texture(), which caches by path. text() caches by string, size, wrap width and alignment, and
 * drops the least recently used entry when full. Both caches hand out pointers to images they own,
 * and the generation counter moves whenever such images are dropped.
 */
#include "Assets.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/FileUtils.h"
#include "scene/Picture.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TextureCache.h"

namespace desktop {

namespace {

// Once this many texts are held, each new one pushes out the one unused for longest.
constexpr size_t kMaxTexts = 600;
// Also bounds the number of open fonts, since each pixel size keeps its own handle.
constexpr int kMaxFontPixels = 256;

// Debian's CJK fonts (fonts-wqy-microhei, fonts-wqy-zenhei, fonts-noto-cjk).
const char* const kSystemFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
};

}  // namespace

Assets::Assets() {
    if (!TTF_WasInit()) TTF_Init();
}

// Must run while SDL_ttf is still initialised, because fonts cannot be closed after TTF_Quit().
Assets::~Assets() {
    for (auto& entry : fonts_) TTF_CloseFont(entry.second);
}

// A given path is the only candidate, with no fallback to the system fonts. On failure the font
// already in use stays open and the caches are untouched.
bool Assets::openFont(const std::string& path, std::string* error) {
    std::vector<std::string> candidates;
    if (!path.empty()) {
        candidates.push_back(path);
    } else {
        if (const char* env = std::getenv("TOVA_FONT"); env && *env) candidates.push_back(env);
        for (const char* system : kSystemFonts) candidates.push_back(system);
    }
    for (const std::string& candidate : candidates) {
        // The trial open at 20 pixels is not wasted: it becomes the first entry of the per-size
        // map.
        TTF_Font* probe = TTF_OpenFont(candidate.c_str(), 20);
        if (!probe) continue;
        // The map is keyed by size alone, so handles of the former font must go or they would be
        // returned for the new one. This waits until the new font has opened.
        for (auto& entry : fonts_) TTF_CloseFont(entry.second);
        fonts_.clear();
        fonts_[20] = probe;
        fontPath_ = candidate;
        clear();
        return true;
    }
    if (error)
        *error = path.empty() ? "no font carrying Chinese found (install fonts-wqy-microhei, or "
                                "name one with --font or TOVA_FONT)"
                              : "cannot open the font " + path + ": " + TTF_GetError();
    return false;
}

// A failed open is not remembered, so the next request for that size tries again.
TTF_Font* Assets::font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* opened = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (opened) fonts_[pixelSize] = opened;
    return opened;
}

const Image* Assets::texture(const engine::Texture* texture) {
    if (!texture || texture->getPath().empty()) return nullptr;
    const std::string& path = texture->getPath();
    auto it = textures_.find(path);
    if (it == textures_.end()) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::string full = files->fullPathForFilename(path);
        auto image = std::make_unique<Image>();
        if (!full.empty()) {
            const engine::Data bytes = files->getFileDataFromEncrpy(full);
            if (!bytes.isNull()) *image = decodeImage(bytes.getBytes(), bytes.getSize());
        }
        // Failures are stored too, as an empty image, so a missing or undecodable file is read
        // once and not on every frame. Only clear() makes it be tried again.
        it = textures_.emplace(path, std::move(image)).first;
    }
    return it->second->empty() ? nullptr : it->second.get();
}

PictureView Assets::picture(const engine::Picture& picture) {
    PictureView view;
    if (engine::SpriteFrame* frame = picture.getFrame()) {
        view.image = texture(frame->getTexture());
        view.x = frame->getX();
        view.y = frame->getY();
        view.width = frame->getWidth();
        view.height = frame->getHeight();
    } else if (engine::Texture* whole = picture.getTexture()) {
        view.image = texture(whole);
        if (view.image) {
            view.width = float(view.image->width);
            view.height = float(view.image->height);
        }
    }
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (view.image && (!(view.width > 0) || !(view.height > 0))) view.image = nullptr;
    return view;
}

const Image* Assets::text(const std::string& text, int pixelSize, int wrapWidth, TextAlign align) {
    if (text.empty() || fontPath_.empty()) return nullptr;
    // Clamping comes before the key is built, so sizes 300 and 400 share the single entry for 256.
    if (pixelSize < 1) pixelSize = 1;
    if (pixelSize > kMaxFontPixels) pixelSize = kMaxFontPixels;
    if (wrapWidth < 0) wrapWidth = 0;
    const TextKey key{text, pixelSize, wrapWidth, int(align)};
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        // splice() moves the list node without invalidating iterators, so the age stored in the
        // entry stays correct.
        textAges_.splice(textAges_.begin(), textAges_, it->second.age);
        return it->second.image.empty() ? nullptr : &it->second.image;
    }
    TTF_Font* f = font(pixelSize);
    if (!f) return nullptr;
    // Alignment is a setting of the font handle, which all texts of this size share, so it is set
    // before each rendering.
    TTF_SetFontWrappedAlign(f, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                               : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
    const SDL_Color white{255, 255, 255, 255};
    // Wrapping at 0 breaks only at the text's own line breaks.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, Uint32(wrapWidth));
    Image rendered;
    if (surface) {
        rendered = imageFromSurface(surface);
        SDL_FreeSurface(surface);
    }
    // Eviction comes before insertion, so the new text cannot be its own victim. The map entry is
    // erased first because its key is read from the list node that is popped next. Pointers to the
    // evicted image die here, hence the new generation.
    if (texts_.size() >= kMaxTexts) {
        texts_.erase(textAges_.back());
        textAges_.pop_back();
        ++generation_;
    }
    textAges_.push_front(key);
    TextEntry& entry = texts_[key];
    // A failed rendering is cached as an empty image, and later calls return null without trying
    // again.
    entry.image = std::move(rendered);
    entry.age = textAges_.begin();
    return entry.image.empty() ? nullptr : &entry.image;
}

// Open fonts are kept; every image pointer handed out before becomes invalid.
void Assets::clear() {
    textures_.clear();
    texts_.clear();
    textAges_.clear();
    ++generation_;
}

}  // namespace desktop
