/*
 * Turns JSON sprite sheets into named, reference-counted frames and hands them out by name.
 * Loading a sheet takes its parsed description, gets the picture from the texture cache, then
 * registers a frame for each valid entry and records the names under the sheet. Parsed
 * descriptions outlive the frames, so a sheet whose frames were dropped can be rebuilt without
 * reading its file again. Frames retain their texture, so unused frames have to be dropped before
 * the texture cache can see their textures as unused.
 */
#include "scene/SpriteFrameCache.h"

#include "platform/FileUtils.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture* texture, float x, float y, float width, float height) {
    return createAutoreleased<SpriteFrame>(texture, x, y, width, height);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture) {
    if (!texture) return nullptr;
    return create(texture, 0, 0, texture->getPixelWidth(), texture->getPixelHeight());
}

SpriteFrame::~SpriteFrame() {
    releaseAndNull(texture_);
}

// A negative size is refused before anything is retained, so a failed init leaves no reference
// behind.
bool SpriteFrame::init(Texture* texture, float x, float y, float width, float height) {
    if (width < 0 || height < 0) return false;
    texture_ = texture;
    if (texture_) texture_->retain();
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    return true;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache* cache = new SpriteFrameCache();
    return cache;
}

namespace {

// Swaps the extension for .png: "ui/main.json" gives "ui/main.png". A dot before the last slash
// belongs to a folder, so "a.b/main" gives "a.b/main.png".
std::string defaultTextureFor(const std::string& sheet) {
    const size_t slash = sheet.find_last_of('/');
    const size_t dot = sheet.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return sheet + ".png";
    return sheet.substr(0, dot) + ".png";
}

// On failure out may be partly filled, so the caller must discard it. Negative sizes are rejected
// here because SpriteFrame::init would refuse them too.
bool readRect(const Json::Value& value, float out[4]) {
    if (!value.isArray() || value.size() != 4) return false;
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!value[i].isNumeric()) return false;
        out[i] = value[i].asFloat();
    }
    return out[2] >= 0 && out[3] >= 0;
}

}  // namespace

const SpriteFrameCache::Sheet* SpriteFrameCache::parsedSheet(const std::string& sheet) {
    const unsigned pathChanges = FileUtils::getInstance()->searchPathChanges();
    // New search paths can make the same name lead to another file, so the whole parse cache goes.
    // This also ends the life of pointers returned earlier.
    if (pathChanges != searchPathChanges_) {
        parsed_.clear();
        searchPathChanges_ = pathChanges;
    }
    const auto known = parsed_.find(sheet);
    if (known != parsed_.end()) return &known->second;
    Json::Value document;
    std::string error;
    if (!readJsonFile(sheet, document, error)) {
        log("sprite sheet %s: %s", sheet.c_str(), error.c_str());
        return nullptr;
    }
    // Indexing a value that is not an object throws: the document's type is checked first.
    if (!document.isObject() || !document["frames"].isObject()) {
        log("sprite sheet %s: no \"frames\" object", sheet.c_str());
        return nullptr;
    }
    Sheet parsed;
    const Json::Value& named = document["texture"];
    parsed.texture = named.isString() ? named.asString() : defaultTextureFor(sheet);
    const Json::Value& frames = document["frames"];
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        Sheet::Frame frame{it.name(), {}};
        if (!it->isObject() || !readRect((*it)["rect"], frame.rect)) {
            log("sprite sheet %s: frame %s has no valid \"rect\" [x, y, width, height]",
                sheet.c_str(), it.name().c_str());
            // One bad entry costs only its own frame; the rest of the sheet still loads.
            continue;
        }
        parsed.frames.push_back(std::move(frame));
    }
    return &(parsed_[sheet] = std::move(parsed));
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet,
                                               const std::string& texturePath) {
    if (isSheetLoaded(sheet)) return true;
    const Sheet* parsed = parsedSheet(sheet);
    if (!parsed) return false;
    // May be null when the picture is missing; the frames are still registered and keep their
    // sizes.
    Texture* texture =
        TextureCache::getInstance()->addImage(texturePath.empty() ? parsed->texture : texturePath);
    // Creates the entry even when no frame follows, so an empty sheet also counts as loaded.
    std::vector<std::string>& names = sheets_[sheet];
    for (const Sheet::Frame& frame : parsed->frames) {
        const float* rect = frame.rect;
        addSpriteFrame(SpriteFrame::create(texture, rect[0], rect[1], rect[2], rect[3]),
                       frame.name);
        names.push_back(frame.name);
    }
    return true;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& sheet) {
    auto it = sheets_.find(sheet);
    if (it == sheets_.end()) return;
    // The names are moved out first because erasing the entry destroys its vector.
    std::vector<std::string> names = std::move(it->second);
    sheets_.erase(it);
    for (const auto& name : names) dropFrame(name);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    // Retained before the old entry is dropped: if this same frame is already registered under the
    // name, the cache's reference could be the last one.
    frame->retain();
    dropFrame(name);
    frames_[name] = frame;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    dropFrame(name);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::set<std::string> dropped;
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of one is the cache's own reference, so nobody else is using the frame.
        if (it->second->getReferenceCount() == 1) {
            dropped.insert(it->first);
            it->second->release();
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
    // With frames a and b, losing only a unlists the sheet while b stays cached. The next load
    // registers both again; holders of the old b keep their object.
    for (auto it = sheets_.begin(); it != sheets_.end();) {
        bool lost = false;
        for (const auto& name : it->second) lost = lost || dropped.count(name) != 0;
        it = lost ? sheets_.erase(it) : std::next(it);
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    std::map<std::string, SpriteFrame*> dropped;
    dropped.swap(frames_);
    sheets_.clear();
    for (auto& entry : dropped) entry.second->release();
}

void SpriteFrameCache::dropFrame(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end()) return;
    SpriteFrame* frame = it->second;
    // The entry leaves the map before the release, so the map never holds a pointer to a destroyed
    // frame.
    frames_.erase(it);
    frame->release();
}

}  // namespace engine
