#pragma once

#include <map>
#include <string>

#include "base/Data.h"
#include "base/Ref.h"

namespace engine {

// A picture the engine has loaded. The stand-in is headless: it keeps the picture's name and its
// pixel size (read from a PNG header or the compressed container's; 0 × 0 for other formats),
// which is what layouts and hit tests need.
class Texture : public Ref {
public:
    static Texture* create(const std::string& path, const Data& bytes);

    const std::string& getPath() const { return path_; }
    float getPixelWidth() const { return width_; }
    float getPixelHeight() const { return height_; }

    Texture() = default;
    bool init(const std::string& path, const Data& bytes);

private:
    std::string path_;
    float width_ = 0;
    float height_ = 0;
};

// Loaded pictures by name. Every picture goes through the protected read, as on the device, so a
// shipped (enciphered) picture loads like a plain one.
class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of `path`, loaded on first use; null for an empty name or a missing or unreadable
    // picture. A missing picture reports nothing: content may leave pictures out.
    Texture* addImage(const std::string& path);
    // The game's protected load; the same read as addImage (both decode through the protected
    // read), kept under its own name because the game calls it explicitly.
    Texture* addImageEncrpy(const std::string& path) { return addImage(path); }

    Texture* getTextureForKey(const std::string& path) const;
    void removeTextureForKey(const std::string& path);
    // Drops every texture that only this cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

private:
    std::map<std::string, Texture*> textures_;  // each retained once by the cache
};

}  // namespace engine
