#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The compressed texture container the content's ".pvr.ccz" files hold (content/README-layouts.md
// describes it): a 20-byte header, then the zlib stream of the pixels. A sealed container's
// stream is enciphered with the four key parts set at launch (TextureKey.h).
struct CompressedTextureInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    bool sealed = false;
    bool premultiplied = false;
    uint32_t payloadSize = 0;
};

constexpr size_t kCompressedTextureHeaderSize = 20;
// Larger sides are refused, so a bad header never asks for a huge allocation.
constexpr uint32_t kCompressedTextureMaxSide = 8192;

// Whether the bytes start with the container's signature.
bool isCompressedTexture(const unsigned char* bytes, size_t size);

// The header, checked against the data's size; false with the reason in `error`.
bool readCompressedTextureHeader(const unsigned char* bytes, size_t size,
                                 CompressedTextureInfo& info, std::string& error);

// The pixels (rows from the top, R G B A, premultiplied when the header says so). A sealed
// container is opened with `key`; a wrong key, a cut or corrupted stream or a stream of the wrong
// length gives false and the reason.
bool decodeCompressedTexture(const unsigned char* bytes, size_t size, const uint32_t key[4],
                             std::vector<uint8_t>& rgba, CompressedTextureInfo& info,
                             std::string& error);

// Seals an unsealed container in place with `key` (the packer's step); false when the bytes are
// not a container or are sealed already.
bool sealCompressedTexture(std::vector<unsigned char>& bytes, const uint32_t key[4],
                           std::string& error);

// Decoding with the key parts set at launch.
bool decodeCompressedTexture(const unsigned char* bytes, size_t size, std::vector<uint8_t>& rgba,
                             CompressedTextureInfo& info, std::string& error);

}  // namespace engine
