#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "Image.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {
class Picture;
class Texture;
}  // namespace engine

namespace desktop {

// A picture ready to draw: the decoded texture and the part of it a frame or file shows
// (pixels from the top-left corner).
struct PictureView {
    const Image* image = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    explicit operator bool() const { return image != nullptr; }
};

enum class TextAlign { Left, Center, Right };

// The pictures and texts the renderer draws. Pictures are decoded once per texture, read through
// the engine's file utility and its protected read as the game reads them; a texture that does
// not decode stays empty. Texts are rendered white (the renderer tints them) in a font that
// carries Chinese, kept in a bounded cache.
//
// Pointers handed out stay valid until the cache lets an entry go; generation() changes then, so
// a host comparing two frames by pointer knows to draw again.
class Assets {
public:
    Assets();
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // The first of: `path` when given, TOVA_FONT, the CJK fonts Debian ships. False when none
    // opens (texts are then not drawn); the reason goes to `error`.
    bool openFont(const std::string& path, std::string* error);
    bool hasFont() const { return !fontPath_.empty(); }
    const std::string& fontPath() const { return fontPath_; }

    PictureView picture(const engine::Picture& picture);
    const Image* texture(const engine::Texture* texture);

    // `text` (UTF-8, "\n" breaks lines) at `pixelSize`, wrapped at `wrapWidth` pixels when
    // positive, lines aligned by `align`. Null without a font or for an empty text.
    const Image* text(const std::string& text, int pixelSize, int wrapWidth, TextAlign align);

    uint64_t generation() const { return generation_; }
    // Drops every picture and text (the content changed under the host).
    void clear();

private:
    using TextKey = std::tuple<std::string, int, int, int>;
    struct TextEntry {
        Image image;
        std::list<TextKey>::iterator age;
    };
    TTF_Font* font(int pixelSize);

    std::string fontPath_;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::string, std::unique_ptr<Image>>
        textures_;  // by texture path; empty: not decodable
    std::map<TextKey, TextEntry> texts_;
    std::list<TextKey> textAges_;  // most recently used first
    uint64_t generation_ = 0;
};

}  // namespace desktop
