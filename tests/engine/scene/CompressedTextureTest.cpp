/*
 * Builds TVTX texture containers in memory and checks that they are sealed, decoded and refused as
 * expected. container() writes an unsealed one with known pixel bytes, sealCompressedTexture()
 * enciphers it in place, and decoding must give those bytes back or fail with a telling reason.
 * The bad cases start from such a container and spoil one thing each, apart from the PNG bytes.
 * The last test goes through files and TextureCache instead of calling the decoder.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ui/UiTestSupport.h"
#include "platform/Log.h"
#include "scene/CompressedTexture.h"
#include "scene/TextureCache.h"
#include "support/TestEnv.h"

using namespace engine;

namespace {

const uint32_t kKey[4] = {0x01234567u, 0x89ABCDEFu, 0x0F1E2D3Cu, 0x4B5A6978u};

// Overwrites four bytes in place, lowest first, so `out` must already reach to at + 4. A width of
// 100000 (0x186A0) at offset 8 becomes A0 86 01 00.
void put32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) out[at + size_t(b)] = static_cast<unsigned char>(v >> (8 * b));
}

// An unsealed container of `w` × `h` pixels whose bytes count up, as the art generator writes it.
std::vector<unsigned char> container(uint32_t w, uint32_t h, std::vector<uint8_t>* pixels = nullptr,
                                     size_t pixelCount = 0) {
    // Despite its name, pixelCount counts bytes, and 0 stands for the matching w * h * 4, which is
    // 60 for 5 x 3. Another value gives a stream that contradicts the header.
    std::vector<uint8_t> rgba(pixelCount ? pixelCount : size_t(w) * h * 4);
    // The value wraps at 256: byte 36 is 252 and byte 37 is 3.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    uLongf packed = compressBound(static_cast<uLong>(rgba.size()));
    std::vector<unsigned char> stream(packed);
    // `packed` goes in as the room available and comes back as the length used, which the header
    // and the copy below rely on.
    EXPECT_EQ(compress2(stream.data(), &packed, rgba.data(), static_cast<uLong>(rgba.size()), 9),
              Z_OK);
    // Starts zeroed, so header bytes not set below stay 0. The version is at 4, the width at 8,
    // the height at 12 and the length of the packed stream at 16.
    std::vector<unsigned char> out(kCompressedTextureHeaderSize);
    std::memcpy(out.data(), "TVTX", 4);
    out[4] = 1;
    out[5] = 0x02;
    put32(out, 8, w);
    put32(out, 12, h);
    put32(out, 16, static_cast<uint32_t>(packed));
    // (Resized and copied: GCC 12 sees an insert at the end of the 20-byte header as out of
    // bounds at -O2.)
    out.resize(kCompressedTextureHeaderSize + packed);
    std::memcpy(out.data() + kCompressedTextureHeaderSize, stream.data(), packed);
    if (pixels) *pixels = rgba;
    return out;
}

bool decode(const std::vector<unsigned char>& bytes, const uint32_t key[4],
            std::vector<uint8_t>& rgba, std::string& error) {
    CompressedTextureInfo info;
    return decodeCompressedTexture(bytes.data(), bytes.size(), key, rgba, info, error);
}

}  // namespace

TEST(CompressedTextureTest, SealedContainerDecodesWithItsKeyToThePixelsWritten) {
    std::vector<uint8_t> written;
    std::vector<unsigned char> bytes = container(5, 3, &written);
    const std::vector<unsigned char> plain = bytes;
    std::string error;
    ASSERT_TRUE(sealCompressedTexture(bytes, kKey, error)) << error;
    EXPECT_NE(bytes, plain);  // the stream itself is enciphered
    // The refused second sealing must also leave the bytes as they were, since the decoding below
    // still has to succeed with the key applied once.
    EXPECT_FALSE(sealCompressedTexture(bytes, kKey, error)) << "sealed twice";

    std::vector<uint8_t> rgba;
    CompressedTextureInfo info;
    ASSERT_TRUE(decodeCompressedTexture(bytes.data(), bytes.size(), kKey, rgba, info, error))
        << error;
    EXPECT_EQ(rgba, written);
    EXPECT_EQ(info.width, 5u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_TRUE(info.sealed);
    EXPECT_TRUE(info.premultiplied);
    // An unsealed one needs no key.
    ASSERT_TRUE(decode(plain, kKey, rgba, error)) << error;
    EXPECT_EQ(rgba, written);
}

TEST(CompressedTextureTest, BadContainersAreRefusedWithTheirReason) {
    std::vector<unsigned char> sealed = container(4, 4);
    std::string error;
    ASSERT_TRUE(sealCompressedTexture(sealed, kKey, error));
    // One bit away from the right key, which must already be reported as a wrong key and not as a
    // damaged stream.
    const uint32_t wrongKey[4] = {kKey[0] ^ 1u, kKey[1], kKey[2], kKey[3]};

    // `reason` is a part of the expected message, not the whole. `key` is borrowed from the arrays
    // outside, which outlive the cases.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const uint32_t* key;
        const char* reason;
    };
    // The PNG bytes are shorter than a header yet must fail for their signature, so that is judged
    // before the length. The two pixel cases unpack to 72 and 56 bytes where 4 x 4 needs 64.
    std::vector<Case> cases = {
        {"wrong key", sealed, wrongKey, "wrong texture key"},
        {"PNG", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}, kKey, "no TVTX signature"},
        {"header cut", std::vector<unsigned char>(sealed.begin(), sealed.begin() + 12), kKey,
         "cut short"},
        {"payload cut", std::vector<unsigned char>(sealed.begin(), sealed.end() - 3), kKey,
         "the header says"},
        {"more pixels than the size", container(4, 4, nullptr, 4 * 4 * 4 + 8), kKey,
         "are not 4 x 4"},
        {"fewer pixels than the size", container(4, 4, nullptr, 4 * 4 * 4 - 4), kKey,
         "are not 4 x 4"},
    };
    std::vector<unsigned char> version = container(2, 2);
    version[4] = 9;
    cases.push_back({"version", version, kKey, "version 9"});
    std::vector<unsigned char> huge = container(2, 2);
    put32(huge, 8, 100000);
    cases.push_back({"huge side", huge, kKey, "out of range"});
    std::vector<unsigned char> empty = container(2, 2);
    put32(empty, 12, 0);
    cases.push_back({"no rows", empty, kKey, "out of range"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rgba;
        // Cleared so that a message from an earlier step cannot pass for this one.
        error.clear();
        EXPECT_FALSE(decode(c.bytes, c.key, rgba, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(rgba.empty());
    }
}

TEST(CompressedTextureTest, TextureCacheReadsTheSizeFromTheHeader) {
    engine::test::ContentFolder content("tex-container");
    const std::vector<unsigned char> bytes = container(7, 9);
    content.write("hero/hero0.pvr.ccz", std::string(bytes.begin(), bytes.end()));
    // Five bytes: the signature is right, so the complaint is about the header's length.
    content.write("hero/bad.pvr.ccz", "TVTX\x01");
    engine::test::LogCapture logs;
    Texture* texture = TextureCache::getInstance()->addImage("hero/hero0.pvr.ccz");
    // The sides differ, so a mix-up of width and height would show.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 7);
    EXPECT_EQ(texture->getPixelHeight(), 9);
    EXPECT_TRUE(logs.lines.empty());
    Texture* bad = TextureCache::getInstance()->addImage("hero/bad.pvr.ccz");
    // A broken file still yields a texture, with width 0, and one line in the log. The log was
    // empty just before, so that line belongs to this file.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->getPixelWidth(), 0);
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find("hero/bad.pvr.ccz: the header is cut short"), std::string::npos)
        << logs.lines[0];
    // The cache is shared by the whole process, so its textures would otherwise outlast the
    // content folder of this test.
    TextureCache::getInstance()->removeAllTextures();
}
