/*
 * Loads pictures by name, reads their pixel size from the header bytes and keeps one shared
 * texture per name. A lookup miss resolves the path, reads the data and builds a texture, which
 * stays until a remove call drops the cache's reference.
 */
#include "scene/TextureCache.h"

#include <algorithm>

#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "scene/CompressedTexture.h"

namespace engine {

namespace {

// Widening each byte to unsigned before shifting keeps a high first byte out of the sign bit.
// Bytes 0, 0, 1, 2 give 258.
unsigned readBigEndian32(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

}  // namespace

Texture* Texture::create(const std::string& path, const Data& bytes) {
    return createAutoreleased<Texture>(path, bytes);
}

// Succeeds for every input; unrecognised data or a bad compressed header leaves the size at 0 × 0.
bool Texture::init(const std::string& path, const Data& bytes) {
    path_ = path;
    // PNG: 8-byte signature, then the IHDR chunk (length, type, width, height).
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const unsigned char* p = bytes.getBytes();
    // The size and height fields end at byte 24 (8 signature, 4 length, 4 type, 4 width, 4
    // height), so the length test must come before the reads.
    if (bytes.getSize() >= 24 && std::equal(kSignature, kSignature + 8, p) &&
        std::equal(p + 12, p + 16, reinterpret_cast<const unsigned char*>("IHDR"))) {
        width_ = static_cast<float>(readBigEndian32(p + 16));
        height_ = static_cast<float>(readBigEndian32(p + 20));
        return true;
    }
    // The compressed container's header gives the size; the pixels are decoded by whoever draws.
    CompressedTextureInfo info;
    std::string error;
    if (isCompressedTexture(p, bytes.getSize())) {
        if (readCompressedTextureHeader(p, bytes.getSize(), info, error)) {
            width_ = static_cast<float>(info.width);
            height_ = static_cast<float>(info.height);
        } else {
            log("texture %s: %s", path.c_str(), error.c_str());
        }
    }
    return true;
}

TextureCache* TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache();
    return cache;
}

// The key is the name as given, not the resolved path, so two names for one file make two
// textures. Failures are not remembered: a missing picture is looked up again on each call.
Texture* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    if (Texture* known = getTextureForKey(path)) return known;
    FileUtils* files = FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(path);
    if (full.empty()) return nullptr;
    Data bytes = files->getFileDataFromEncrpy(full);
    if (bytes.isNull()) return nullptr;
    Texture* texture = Texture::create(path, bytes);
    // This reference belongs to the cache, and the remove methods give it back.
    texture->retain();
    textures_[path] = texture;
    return texture;
}

Texture* TextureCache::getTextureForKey(const std::string& path) const {
    auto it = textures_.find(path);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& path) {
    auto it = textures_.find(path);
    if (it == textures_.end()) return;
    Texture* texture = it->second;
    textures_.erase(it);
    texture->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    std::map<std::string, Texture*> dropped;
    // The member map is already empty when the releases begin.
    dropped.swap(textures_);
    for (auto& entry : dropped) entry.second->release();
}

}  // namespace engine
