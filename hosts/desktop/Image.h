#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace desktop {

// Eight-bit red, green, blue and alpha (alpha not premultiplied).
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Rgba& o) const { return !(*this == o); }
};

// A picture in memory: rows from the top, four bytes a pixel in R, G, B, A order.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    Image() = default;
    Image(int w, int h, Rgba fill = Rgba{0, 0, 0, 0});
    bool empty() const { return width <= 0 || height <= 0; }
    Rgba at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Rgba c) {
        uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
};

// A copy of an SDL surface of any format; empty when it cannot be converted.
Image imageFromSurface(SDL_Surface* surface);
// Decodes PNG, JPEG or any format SDL_image reads; an empty image when the bytes are not one.
Image decodeImage(const unsigned char* bytes, size_t size);
// Writes a PNG; false (with the reason in `error`) when the file cannot be written.
bool savePng(const Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace desktop
