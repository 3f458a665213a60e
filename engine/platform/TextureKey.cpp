/*
 * Holds four key parts and one flag in process-wide variables, without locking; an index outside 0
 * to 3 is ignored on setting and reads as 0.
 */
#include "platform/TextureKey.h"

namespace engine {

namespace {
uint32_t g_keyParts[4] = {};
bool g_premultiplied = false;
}  // namespace

void setCompressedTextureKeyPart(int index, uint32_t value) {
    if (index >= 0 && index < 4) g_keyParts[index] = value;
}

uint32_t getCompressedTextureKeyPart(int index) {
    return index >= 0 && index < 4 ? g_keyParts[index] : 0;
}

void setCompressedTexturesPremultiplied(bool premultiplied) {
    g_premultiplied = premultiplied;
}

bool areCompressedTexturesPremultiplied() {
    return g_premultiplied;
}

}  // namespace engine
