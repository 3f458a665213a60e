#pragma once

#include <cstdint>

namespace engine {

// The key of encrypted compressed textures (four 32-bit parts) and whether compressed textures
// carry premultiplied alpha. The stand-in decodes no compressed textures; it keeps the values so
// that the launch configuration can be seen.
void setCompressedTextureKeyPart(int index, uint32_t value);
uint32_t getCompressedTextureKeyPart(int index);
void setCompressedTexturesPremultiplied(bool premultiplied);
bool areCompressedTexturesPremultiplied();

}  // namespace engine
