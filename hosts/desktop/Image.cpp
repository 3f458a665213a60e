/*
 * Moves pictures between encoded bytes, SDL surfaces and the packed RGBA buffer of Image.
 * decodeImage unpacks the engine's compressed textures through the engine and hands other bytes to
 * SDL_image and imageFromSurface; a failed decode comes back as an empty image, not as an error.
 * savePng goes the other way and lends the buffer to SDL.
 */
#include "Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scene/CompressedTexture.h"

namespace desktop {

Image::Image(int w, int h, Rgba fill) : width(w), height(h) {
    // A negative side counts as zero, so the product cannot wrap round to a huge size.
    pixels.resize(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

Image imageFromSurface(SDL_Surface* surface) {
    Image image;
    SDL_Surface* rgba =
        surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (!rgba) return image;
    image = Image(rgba->w, rgba->h);
    const size_t row = size_t(rgba->w) * 4;
    // Row by row, because a surface's pitch may be wider than its pixels while Image keeps its
    // rows packed.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&image.pixels[size_t(y) * row],
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    row);
    SDL_FreeSurface(rgba);
    return image;
}

Image decodeImage(const unsigned char* bytes, size_t size) {
    Image image;
    // SDL takes the length as an int, so a longer buffer is refused instead of cut.
    if (!bytes || size == 0 || size > size_t(std::numeric_limits<int>::max())) return image;
    if (engine::isCompressedTexture(bytes, size)) {
        // The content's compressed textures: opened with the launch's texture key, alpha
        // brought back from premultiplied.
        std::vector<uint8_t> rgba;
        engine::CompressedTextureInfo info;
        std::string error;
        if (!engine::decodeCompressedTexture(bytes, size, rgba, info, error)) return image;
        image.width = int(info.width);
        image.height = int(info.height);
        if (info.premultiplied) {
            for (size_t i = 0; i < rgba.size(); i += 4) {
                const unsigned a = rgba[i + 3];
                if (a == 0 || a == 255) continue;
                // Rounded to nearest: 64 stored at alpha 128 gives (16320 + 64) / 128 = 128. The
                // cap catches a colour larger than its alpha.
                for (size_t c = 0; c < 3; ++c)
                    rgba[i + c] = uint8_t(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
            }
        }
        image.pixels = std::move(rgba);
        return image;
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes, int(size));
    if (!source) return image;
    // The 1 makes SDL_image close the source, on failure too.
    SDL_Surface* loaded = IMG_Load_RW(source, 1);
    if (!loaded) return image;
    image = imageFromSurface(loaded);
    SDL_FreeSurface(loaded);
    return image;
}

bool savePng(const Image& image, const std::string& path, std::string* error) {
    if (image.empty()) {
        if (error) *error = "empty image";
        return false;
    }
    // The surface borrows the pixels without copying them, so the image must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!saved && error) *error = IMG_GetError();
    SDL_FreeSurface(surface);
    return saved;
}

}  // namespace desktop
