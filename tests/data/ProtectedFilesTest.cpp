/*
 * Checks the two ciphers that protect the game's content, the read path that chooses between them,
 * and the tova-pack tool that writes protected files. Small helpers wrap the shared DES object and
 * an XXTEA coder as string-to-string functions, so a test can produce ciphertext by one route and
 * compare it with another: memory against file, bitsliced against OpenSSL, tool against library.
 * The DES tests come first, because the later ones use encipher and decipher as their reference.
 * The tool is run as a child process, with its exit status and both output streams collected for
 * comparison. Files go into per-test folders from TestEnv, and random input comes from fixed
 * seeds, so a failure repeats with the same bytes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/DesBitslice.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "scene/CompressedTexture.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

#ifdef TOVA_HAVE_OPENSSL
#include <openssl/des.h>
// The legacy single-DES interface is deprecated in OpenSSL 3; it is the reference we want here.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif

// The process environment, handed to posix_spawn so that tova-pack runs with the same variables as
// this test.
extern char** environ;

using tova::ResourcesDecode;
using tova::TovaDes;

namespace {

// Eight characters, exactly one DES key. The tests that go through the tool or the protected read
// take their key from the settings or the game data instead, because a configured key may differ
// from this one.
const std::string kKey = "Pz3nVd8Y";

// The pointer borrows the string's storage, so it is good only while that string lives and is not
// changed.
const unsigned char* u(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The writable form, for output buffers and for running a cipher in place. The string must already
// have its final size, since writing through the pointer cannot grow it.
unsigned char* u8(std::string& s) {
    return reinterpret_cast<unsigned char*>(&s[0]);
}

TovaDes* des() {
    return TovaDes::sharedDesHelper();
}

// The length is passed beside the pointer, so zero bytes inside the text count as data. The result
// is the text's length rounded up to a multiple of 8: 5 bytes give 8, and 16 stay 16.
std::string encipher(const std::string& plain, const std::string& key = kKey) {
    return des()->DES_Encrypt_ByChar(u(plain), key, plain.size()).toString();
}

// The result may be up to 7 bytes shorter than the ciphertext, because an ending that reads as
// padding is dropped. Use rawDecipher to see the padding itself.
std::string decipher(const std::string& cipher, const std::string& key = kKey) {
    return des()->DES_Decrypt_ByChar(u(cipher), key, cipher.size()).toString();
}

// One ciphertext block deciphered before any padding is removed: in ECB a whole block may follow
// it (its last byte '8' is never taken for padding), so the block of interest is not the last.
std::string rawDecipher(const std::string& block) {
    // The appended text is exactly 8 bytes, so it is enciphered without padding and adds one
    // block. The first 8 bytes of the result are then the block asked about, complete with its
    // zeros and count.
    return decipher(block + encipher("12345678")).substr(0, 8);
}

// Keeps the low 8 bits of each draw. The output of mt19937 is fixed by the C++ standard, so one
// seed yields the same bytes on each platform.
std::string randomBytes(std::mt19937& rng, size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

bool exists(const std::string& path) {
    return engine::FileUtils::getInstance()->isFileExist(path);
}

// The length of 8 is given because the zero byte belongs to the value; built from the literal
// alone, the string would stop after the seven digits.
const std::string kCleared("6627018\0", 8);

}  // namespace

// --- DES
// ------------------------------------------------------------------------------------------

TEST(TovaDesTest, PaddingIsAddedToAPartialPieceAndRemovedOnlyWhenWellFormed) {
    using std::string;
    // The rule behind the table: if the last byte is a count n from 1 to 7 and the n - 1 bytes
    // before it are zero, n bytes are removed. The 16-byte row ending in \x07 has six zeros before
    // the count, so 16 - 7 = 9 bytes remain. A count of 0, 8 or 0xff is out of range, and in the
    // last row the count 3 asks for two zeros but finds \x01 and \0, so all 8 bytes stay.
    struct Case {
        string plain;
        size_t cipherSize;
        string deciphered;
    } cases[] = {
        {"", 0, ""},
        {"abcde", 8, "abcde"},
        {"abcdefg", 8, "abcdefg"},
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefghijklmnop", 16, "abcdefghijklmnop"},
        {"<a>b</a>\n", 16, "<a>b</a>\n"},
        // A whole last block that happens to look padded comes back shorter.
        {"abcdefg\x01", 8, "abcdefg"},
        {string("abcdef\0\x02", 8), 8, "abcdef"},
        {string("ABCDEFGHa\0\0\0\0\0\0\x07", 16), 16, "ABCDEFGHa"},
        // Anything else keeps the whole block.
        {string("abcdefg\0", 8), 8, string("abcdefg\0", 8)},
        {"abcdefg\x08", 8, "abcdefg\x08"},
        {string("\0\0\0\0\0\0\0\x08", 8), 8, string("\0\0\0\0\0\0\0\x08", 8)},
        {"abcdefg\xff", 8, "abcdefg\xff"},
        {string("abcde\x01\0\x03", 8), 8, string("abcde\x01\0\x03", 8)},
    };
    for (const Case& c : cases) {
        const engine::Data cipher = des()->DES_Encrypt_ByChar(u(c.plain), kKey, c.plain.size());
        ASSERT_FALSE(cipher.isNull());
        EXPECT_EQ(cipher.getSize(), c.cipherSize) << c.plain;
        const engine::Data plain =
            des()->DES_Decrypt_ByChar(cipher.getBytes(), kKey, cipher.getSize());
        ASSERT_FALSE(plain.isNull()) << c.plain;
        EXPECT_EQ(plain.toString(), c.deciphered) << c.plain;
    }
}

TEST(TovaDesTest, APartialPieceBecomesItsBytesZerosAndTheCount) {
    // Five bytes leave three places to fill: two zeros, then the count 3. With seven bytes there
    // is room for the count alone.
    EXPECT_EQ(rawDecipher(encipher("abcde")), std::string("abcde\0\0\x03", 8));
    EXPECT_EQ(rawDecipher(encipher("abcdefg")), std::string("abcdefg\x01", 8));
    EXPECT_EQ(rawDecipher(encipher("a")), std::string("a\0\0\0\0\0\0\x07", 8));
    // Full pieces are enciphered as they are, each block by itself.
    const std::string cipher = encipher("abcdefghabcdefgh");
    EXPECT_EQ(cipher.substr(0, 8), cipher.substr(8, 8));
    EXPECT_EQ(rawDecipher(cipher.substr(0, 8)), "abcdefgh");
}

TEST(TovaDesTest, IsStandardDesEcb) {
    // The worked example of the standard's literature.
    const std::string key("\x13\x34\x57\x79\x9b\xbc\xdf\xf1", 8);
    const std::string plain("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
    const std::string expected("\x85\xe8\x13\x54\x0f\x0a\xb4\x05", 8);
    EXPECT_EQ(encipher(plain, key), expected);
    EXPECT_EQ(decipher(expected + encipher("12345678", key), key).substr(0, 8), plain);

#ifdef TOVA_HAVE_OPENSSL
    // Random keys and runs of 1 to 11 blocks, so that every grouping of blocks is exercised.
    std::mt19937 rng(46);
    // Counts the blocks compared, so that the check after the loop notices if the random lengths
    // ever became too small to mean much. 500 rounds of 6 blocks on average make about 3000, above
    // the bound of 2500.
    size_t blocks = 0;
    for (int round = 0; round < 500; ++round) {
        const std::string k = randomBytes(rng, 8);
        const std::string data = randomBytes(rng, 8 * (1 + rng() % 11));
        DES_cblock cblock;
        std::memcpy(cblock, k.data(), 8);
        DES_key_schedule schedule;
        // The unchecked form is needed because random key bytes seldom have the odd parity that
        // the checking form insists on, and it would refuse weak keys as well.
        DES_set_key_unchecked(&cblock, &schedule);
        std::string reference(data.size(), '\0');
        for (size_t i = 0; i < data.size(); i += 8) {
            DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<char*>(data.data() + i)),
                            reinterpret_cast<DES_cblock*>(&reference[i]), &schedule, DES_ENCRYPT);
        }
        blocks += data.size() / 8;
        const std::string ours = encipher(data, k);
        ASSERT_EQ(ours, reference) << "round " << round;
        std::string back(data.size(), '\0');
        for (size_t i = 0; i < data.size(); i += 8) {
            DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<char*>(ours.data() + i)),
                            reinterpret_cast<DES_cblock*>(&back[i]), &schedule, DES_DECRYPT);
        }
        ASSERT_EQ(back, data);
        // Our decipherment of OpenSSL's ciphertext: the data, less what looks like padding.
        const std::string deciphered = decipher(reference, k);
        // At most 7 bytes can be taken for padding. This does happen with random data: a last byte
        // of \x01 is enough, about one round in 256. The subtraction cannot wrap, as the data is
        // at least 8 bytes long.
        ASSERT_GE(deciphered.size(), data.size() - 7);
        ASSERT_EQ(data.substr(0, deciphered.size()), deciphered) << "round " << round;
    }
    EXPECT_GT(blocks, 2500u);
#endif
}

#ifdef TOVA_HAVE_OPENSSL
// The reference cipher: each 8-byte block by itself, with no padding added or removed. Bytes after
// the last whole block would stay zero in the result, so callers pass whole blocks. The direction
// is DES_ENCRYPT or DES_DECRYPT.
std::string opensslEcb(const std::string& data, const std::string& key, int direction) {
    DES_cblock cblock;
    std::memcpy(cblock, key.data(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&cblock, &schedule);
    std::string out(data.size(), '\0');
    for (size_t i = 0; i + 8 <= data.size(); i += 8)
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(const_cast<char*>(data.data() + i)),
                        reinterpret_cast<DES_cblock*>(&out[i]), &schedule, direction);
    return out;
}

TEST(TovaDesTest, LongRunsThroughTheBitslicedCipherAreStandardDesEcb) {
    // Whole batches of both bitsliced paths, with table-driven tails of every kind.
    std::mt19937 rng(47);
    const size_t wide = tova::kBitsliceWideBatch, narrow = tova::kBitsliceBatch;
    // The counts sit on and around the batch limits: one exact narrow batch, one block more, one
    // exact wide batch, a mixture with 5 blocks over, and three wide batches followed by one block
    // less than a narrow batch.
    for (size_t blocks : {narrow, narrow + 1, wide, wide + narrow + 5, 3 * wide + narrow - 1}) {
        for (int round = 0; round < 6; ++round) {
            const std::string k = randomBytes(rng, 8);
            const std::string data = randomBytes(rng, 8 * blocks);
            const std::string reference = opensslEcb(data, k, DES_ENCRYPT);
            ASSERT_EQ(encipher(data, k), reference) << blocks << " blocks, round " << round;
            // The extra block keeps the random data from ending the input, where its last bytes
            // might be removed as padding. It also makes this run one block longer than the
            // enciphering run, so the tail differs between the two directions.
            const std::string plain = decipher(reference + encipher("12345678", k), k);
            ASSERT_EQ(plain.substr(0, data.size()), data) << blocks << " blocks, round " << round;
        }
    }
}

TEST(TovaDesTest, BothBitslicedPathsMatchOpenSsl) {
    std::mt19937 rng(48);
    for (int round = 0; round < 8; ++round) {
        const std::string k = randomBytes(rng, 8);
        const std::string data = randomBytes(rng, 8 * (2 * tova::kBitsliceWideBatch + 3));
        for (const bool decrypt : {false, true}) {
            const std::string reference = opensslEcb(data, k, decrypt ? DES_DECRYPT : DES_ENCRYPT);
            // The direction is settled when the keys are made; the crypt functions below are
            // called the same way for both.
            const tova::BitsliceKeys keys = tova::makeBitsliceKeys(k, decrypt);
            std::string narrow(data.size(), '\0');
            const size_t done = tova::bitsliceCrypt(keys, u(data), u8(narrow), data.size() / 8);
            // The return value is a number of blocks, not bytes: the input rounded down to whole
            // batches. What is left over is the caller's to process, so only the first 8 * done
            // bytes are compared.
            ASSERT_EQ(done, data.size() / 8 / tova::kBitsliceBatch * tova::kBitsliceBatch);
            EXPECT_EQ(narrow.substr(0, 8 * done), reference.substr(0, 8 * done)) << round;
            // Where the wide path is not available, only the narrow one is checked.
            if (!tova::bitsliceWideAvailable()) continue;
            // In place, as the in-memory decipherment runs it.
            std::string wide = data;
            const size_t wideDone =
                tova::bitsliceCryptWide(keys, u(wide), u8(wide), wide.size() / 8);
            // The input is two wide batches and 3 blocks, so exactly two batches are processed.
            // Because the run is in place, the last 24 bytes must still hold the input.
            ASSERT_EQ(wideDone, 2 * tova::kBitsliceWideBatch);
            EXPECT_EQ(wide.substr(0, 8 * wideDone), reference.substr(0, 8 * wideDone)) << round;
            EXPECT_EQ(wide.substr(8 * wideDone), data.substr(8 * wideDone)) << "tail untouched";
        }
    }
}
#endif

TEST(TovaDesTest, OnlyTheFirstEightKeyBytesCountAndAShortKeyIsZeroFilled) {
    EXPECT_EQ(encipher("plain text", kKey + "extra"), encipher("plain text", kKey));
    EXPECT_EQ(encipher("plain text", "abc"),
              encipher("plain text", std::string("abc\0\0\0\0\0", 8)));
    // The two keys differ in more than the lowest bit of their third byte, which matters because
    // DES ignores that bit in each key byte. 'c' is 0x63 and 'd' is 0x64, so the ciphertexts
    // differ; with 'b' (0x62) in place of 'd' they would be equal.
    EXPECT_NE(encipher("plain text", "abc"), encipher("plain text", "abd"));
}

TEST(TovaDesTest, OddAndZeroLengthsNeverReadPastTheBuffer) {
    // Exactly sized heap buffers, so the address sanitizer sees any read beyond them.
    const std::string cipher = encipher("0123456789abcdefXYZ");
    ASSERT_EQ(cipher.size(), 24u);
    // Lengths below one block, just past one and just short of three, none of them a multiple of
    // 8, so each run ends in a partial block.
    for (size_t length : {1u, 7u, 9u, 13u, 23u}) {
        std::unique_ptr<unsigned char[]> exact(new unsigned char[length]);
        std::memcpy(exact.get(), cipher.data(), length);
        const engine::Data plain = des()->DES_Decrypt_ByChar(exact.get(), kKey, length);
        ASSERT_FALSE(plain.isNull());
        // The partial block is taken as if zero-filled.
        std::string filled = cipher.substr(0, length);
        // Rounds up to whole blocks: 13 becomes (13 + 7) / 8 * 8 = 16, which adds three zero
        // bytes.
        filled.resize((length + 7) / 8 * 8, '\0');
        EXPECT_EQ(plain.toString(), decipher(filled)) << length;
    }
    for (size_t length : {1u, 3u, 9u}) {
        std::unique_ptr<unsigned char[]> exact(new unsigned char[length]());
        EXPECT_EQ(des()->DES_Encrypt_ByChar(exact.get(), kKey, length).getSize(),
                  (length + 7) / 8 * 8);
    }
    // A valid address for a read of length 0. The result must be empty but not null, since null is
    // the sign of failure.
    const unsigned char none = 0;
    const engine::Data empty = des()->DES_Decrypt_ByChar(&none, kKey, 0);
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.getSize(), 0u);
    // A null pointer is accepted as long as the length is 0. With a length of 8 there would be
    // bytes to read, so both directions report failure with null data.
    EXPECT_FALSE(des()->DES_Encrypt_ByChar(nullptr, kKey, 0).isNull());
    EXPECT_TRUE(des()->DES_Decrypt_ByChar(nullptr, kKey, 8).isNull());
    EXPECT_TRUE(des()->DES_Encrypt_ByChar(nullptr, kKey, 8).isNull());
}

TEST(TovaDesTest, FileFormsMatchTheMemoryFormsAndReportTheFailingFile) {
    const std::string dir = tova::test::TestEnv::makeDir("des-files");
    const std::string missingDir = dir + "no/such/folder/";
    std::mt19937 rng(7);
    for (size_t size : {0u, 5u, 8u, 1000u, 70001u}) {
        // The added character makes the files 1, 6, 9, 1001 and 70002 bytes long. None of these is
        // a multiple of 8, so each file gets padding that deciphering has to take off again.
        const std::string plain = randomBytes(rng, size) + ">";
        tova::test::writeFile(dir + "plain.xml", plain);
        ASSERT_EQ(des()->DES_Encrypt(dir + "plain.xml", kKey, dir + "cipher.xml"), 1);
        const std::string cipher = tova::test::readFile(dir + "cipher.xml");
        EXPECT_EQ(cipher, encipher(plain));
        ASSERT_EQ(des()->DES_Decrypt(dir + "cipher.xml", kKey, dir + "back.xml"), 1);
        EXPECT_EQ(tova::test::readFile(dir + "back.xml"), plain);
    }

    // A shorter result replaces a longer file completely (the temporary file is reused for
    // every table, the big ones and the small ones).
    ASSERT_GT(tova::test::readFile(dir + "back.xml").size(), 70000u);
    tova::test::writeFile(dir + "short.xml", encipher("<a/>"));
    ASSERT_EQ(des()->DES_Decrypt(dir + "short.xml", kKey, dir + "back.xml"), 1);
    EXPECT_EQ(tova::test::readFile(dir + "back.xml"), "<a/>");
    ASSERT_EQ(des()->DES_Encrypt(dir + "back.xml", kKey, dir + "cipher.xml"), 1);
    EXPECT_EQ(tova::test::readFile(dir + "cipher.xml"), encipher("<a/>"));

    // A damaged file with a partial last block deciphers like the zero-filled memory form.
    tova::test::writeFile(dir + "odd.bin", "0123456789ab");
    // Twelve bytes are one block and a half, so the second block is completed with four zeros, as
    // in the 16-byte string below.
    ASSERT_EQ(des()->DES_Decrypt(dir + "odd.bin", kKey, dir + "odd.out"), 1);
    EXPECT_EQ(tova::test::readFile(dir + "odd.out"),
              decipher(std::string("0123456789ab\0\0\0\0", 16)));
    tova::test::writeFile(dir + "empty.bin", "");
    ASSERT_EQ(des()->DES_Decrypt(dir + "empty.bin", kKey, dir + "empty.out"), 1);
    EXPECT_TRUE(exists(dir + "empty.out"));
    EXPECT_EQ(tova::test::readFile(dir + "empty.out"), "");

    // The two operations report the failing file with opposite codes, and write nothing when
    // their input cannot be opened.
    EXPECT_EQ(des()->DES_Encrypt(dir + "missing.xml", kKey, dir + "e1.xml"), -1);
    EXPECT_FALSE(exists(dir + "e1.xml"));
    EXPECT_EQ(des()->DES_Encrypt(dir + "plain.xml", kKey, missingDir + "e2.xml"), -3);
    EXPECT_EQ(des()->DES_Decrypt(dir + "missing.xml", kKey, dir + "d1.xml"), -3);
    EXPECT_FALSE(exists(dir + "d1.xml"));
    EXPECT_EQ(des()->DES_Decrypt(dir + "cipher.xml", kKey, missingDir + "d2.xml"), -1);
    EXPECT_EQ(des()->DES_Encrypt(dir, kKey, dir + "e3.xml"), -1);  // a folder is not a file

    // The temporary file holds exactly the eight cleared bytes afterwards.
    EXPECT_EQ(des()->clearFileContent(dir + "back.xml"), 1);
    EXPECT_EQ(tova::test::readFile(dir + "back.xml"), kCleared);
    EXPECT_EQ(des()->clearFileContent(missingDir + "temp.xml"), -1);
    EXPECT_EQ(des()->clearFileContent(dir), -1);
}

// --- XXTEA
// ----------------------------------------------------------------------------------------

namespace {

// The coder is handed plain pointers into the arguments. The tests either pass strings that
// outlive the coder or use it within the same expression, so the key and marker bytes are still
// there whenever it works.
ResourcesDecode coderWith(const std::string& key, const std::string& marker) {
    ResourcesDecode coder;
    coder.setXXTeaKey(u(key), key.size(), u(marker), marker.size());
    return coder;
}

const std::string kXKey = "Gd7Rn2XqLw5TcJ8e";
const std::string kMarker = "ismibadquz";

// Writes the lowest byte of each word first, whatever the machine's own order: 0x64636261 becomes
// "abcd".
std::string wordsToBytes(const std::vector<uint32_t>& words) {
    std::string out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(w >> (8 * i)));
    return out;
}

// Marker plus the ciphertext of arbitrary words, the last of which is the length word.
engine::Data sealedWords(std::vector<uint32_t> words, const std::string& key = kXKey,
                         const std::string& marker = kMarker) {
    // Builds the key as four words, lowest byte first, with unused places left at zero. Byte 5,
    // for example, goes into word 1, shifted by 8. The cast to unsigned char keeps a byte above
    // 0x7f from spreading its sign into the rest of the word.
    uint32_t keyWords[4] = {};
    for (size_t i = 0; i < key.size() && i < 16; ++i)
        keyWords[i / 4] |= uint32_t{static_cast<unsigned char>(key[i])} << (8 * (i % 4));
    // Enciphers the by-value copy in place. Doing this directly, rather than through encodeData,
    // lets a test store a length word that encodeData would not write.
    tova::xxteaEncipher(words.data(), words.size(), keyWords);
    return engine::Data::fromString(marker + wordsToBytes(words));
}

}  // namespace

TEST(XXTeaTest, MatchesThePublishedCipher) {
    // The published test vector: an all-zero key and two zero words.
    std::vector<uint32_t> words = {0, 0};
    const uint32_t zeroKey[4] = {};
    tova::xxteaEncipher(words.data(), 2, zeroKey);
    EXPECT_EQ(wordsToBytes(words), std::string("\xab\x04\x37\x05\x80\x8c\x5d\x57", 8));
    tova::xxteaDecipher(words.data(), 2, zeroKey);
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 0}));
}

TEST(ResourcesDecodeTest, RoundTripsEveryLengthWithTheMarkedLayout) {
    ResourcesDecode coder = coderWith(kXKey, kMarker);
    std::mt19937 rng(3);
    for (size_t n = 0; n <= 41; ++n) {
        const std::string plain = randomBytes(rng, n);
        const engine::Data sealed = coder.encodeData(u(plain), n);
        ASSERT_FALSE(sealed.isNull());
        // The marker, the text rounded up to whole words, and one more word for the length. With
        // the 10-byte marker, n = 5 gives 10 + 4 * (2 + 1) = 22 bytes, and an empty text still
        // takes 14.
        EXPECT_EQ(sealed.getSize(), kMarker.size() + 4 * ((n + 3) / 4 + 1)) << n;
        EXPECT_EQ(sealed.toString().substr(0, kMarker.size()), kMarker);
        const engine::Data back = coder.decodeData(sealed);
        ASSERT_FALSE(back.isNull()) << n;
        EXPECT_EQ(back.toString(), plain) << n;
        // This reads one byte past the reported size, which is valid only because the decoder
        // keeps a zero there. For n = 0 it is the first byte of the buffer.
        EXPECT_EQ(back.getBytes()[back.getSize()], 0) << "the plaintext is followed by a zero byte";
    }
    // Another key does not decode to the plaintext.
    const std::string plain = "a picture's bytes, long enough to span several words";
    const engine::Data sealed = coder.encodeData(u(plain), plain.size());
    // Under a wrong key the length word turns to noise along with the text, so the data may be
    // refused or come out as other bytes. The test accepts either.
    EXPECT_NE(coderWith("another key 1234", kMarker).decodeData(sealed).toString(), plain);
}

TEST(ResourcesDecodeTest, OnlyDataWithTheWholeMarkerIsDecoded) {
    ResourcesDecode coder = coderWith(kXKey, kMarker);
    // Near misses of the marker: cut short, one character short, a different last letter, a
    // different case. Such data counts as unprotected and is returned byte for byte, which lets
    // plain and protected pictures go through the same call.
    const std::string unmarked[] = {"",
                                    "ismib",
                                    "ismibadqu",
                                    "ismibadqux and more bytes after it",
                                    "tovadecod and then a picture",
                                    "Ismibadquz with a capital letter",
                                    "\x89PNG\r\n\x1a\n a plain picture"};
    for (const std::string& text : unmarked) {
        const engine::Data out = coder.decodeData(engine::Data::fromString(text));
        ASSERT_FALSE(out.isNull()) << text;
        EXPECT_EQ(out.toString(), text);
    }
    // Null input stays null, unlike the empty string above, which comes back empty and not null.
    EXPECT_TRUE(coder.decodeData(engine::Data()).isNull());
    // The marker alone has not even the length word.
    EXPECT_TRUE(coder.decodeData(engine::Data::fromString(kMarker)).isNull());
}

TEST(ResourcesDecodeTest, TheLengthWordMustFitTheCiphertext) {
    ResourcesDecode coder = coderWith(kXKey, kMarker);
    // Four words: m = 16 bytes, so n may be 9 to 12.
    struct Case {
        // The last of the four words holds n, which leaves 12 bytes for the text. A fitting n has
        // to need all three text words: 9 to 12 do, 8 would need only two, and 13 would need a
        // fourth.
        uint32_t n;
        bool decodes;
    } cases[] = {{9, true},   {12, true}, {10, true},          {8, false},
                 {13, false}, {0, false}, {0xffffffffu, false}};
    for (const Case& c : cases) {
        // The three text words spell "abcdefghijkl" with the lowest byte first, so a fitting n
        // yields the first n of these letters.
        const engine::Data out =
            coder.decodeData(sealedWords({0x64636261u, 0x68676665u, 0x6c6b6a69u, c.n}));
        EXPECT_EQ(!out.isNull(), c.decodes) << c.n;
        if (c.decodes) {
            EXPECT_EQ(out.toString(), std::string("abcdefghijkl").substr(0, c.n));
        }
    }
    // Two words (m = 8): n from 1 to 4; one word is not enciphered at all and only holds n = 0.
    EXPECT_EQ(coder.decodeData(sealedWords({0x64636261u, 1})).toString(), "a");
    // One text word holds at most 4 bytes, so a length of 5 is refused.
    EXPECT_TRUE(coder.decodeData(sealedWords({0x64636261u, 5})).isNull());
    // A lone length word of 0 is a valid empty resource, hence size 0 and not null. The same word
    // holding 4 claims text that is not there and is refused.
    EXPECT_EQ(coder.decodeData(sealedWords({0})).getSize(), 0u);
    EXPECT_FALSE(coder.decodeData(sealedWords({0})).isNull());
    EXPECT_TRUE(coder.decodeData(sealedWords({4})).isNull());

    // Damaged ciphertext (cut short, or with bytes added) is refused or decodes to noise, never
    // read past.
    const std::string plain = "0123456789abcdefghij";
    const std::string sealed = coder.encodeData(u(plain), plain.size()).toString();
    // The sealed text is 10 + 4 * (5 + 1) = 34 bytes, so the cuts leave 1 to 23 bytes of
    // ciphertext, many of them not whole words. Any result may be no longer than the ciphertext it
    // came from.
    for (size_t cut = kMarker.size() + 1; cut < sealed.size(); ++cut) {
        const engine::Data out = coder.decodeData(engine::Data::fromString(sealed.substr(0, cut)));
        if (!out.isNull()) {
            EXPECT_LE(out.getSize(), cut - kMarker.size());
        }
    }
    for (const char* extra : {"x", "xy", "xyz"}) {
        const engine::Data out = coder.decodeData(engine::Data::fromString(sealed + extra));
        if (!out.isNull()) {
            EXPECT_LE(out.getSize(), sealed.size() + 3 - kMarker.size());
        }
    }
}

TEST(ResourcesDecodeTest, WithoutKeyOrMarkerNothingIsDecoded) {
    const std::string plain = "picture bytes";
    const engine::Data sealed = coderWith(kXKey, kMarker).encodeData(u(plain), plain.size());
    // Each row spoils one thing: a null key, a key of length 0, a null marker, a marker of length
    // 0.
    struct Case {
        const unsigned char* key;
        size_t keyLength;
        const unsigned char* marker;
        size_t markerLength;
    } cases[] = {{nullptr, 16, u(kMarker), 10},
                 {u(kXKey), 0, u(kMarker), 10},
                 {u(kXKey), 16, nullptr, 10},
                 {u(kXKey), 16, u(kMarker), 0}};
    for (const Case& c : cases) {
        ResourcesDecode coder = coderWith(kXKey, kMarker);
        // The coder already has a good key and marker at this point, so the call must clear them
        // and not just ignore the bad values. Afterwards decoding hands the data back unchanged,
        // while encoding returns null, so that unprotected bytes cannot pass for sealed ones.
        coder.setXXTeaKey(c.key, c.keyLength, c.marker, c.markerLength);
        EXPECT_FALSE(coder.isKeySet());
        EXPECT_EQ(coder.decodeData(sealed).toString(), sealed.toString());
        EXPECT_FALSE(coder.isMarked(sealed.getBytes(), sealed.getSize()));
        EXPECT_TRUE(coder.encodeData(u(plain), plain.size()).isNull());
    }
}

TEST(ResourcesDecodeTest, KeysAreSixteenBytesZeroFilledAndTheSettingsProvideThem) {
    const std::string plain = "some resource";
    EXPECT_EQ(coderWith("short", kMarker).encodeData(u(plain), plain.size()).toString(),
              coderWith(std::string("short\0\0\0\0\0\0\0\0\0\0\0", 16), kMarker)
                  .encodeData(u(plain), plain.size())
                  .toString());
    EXPECT_EQ(coderWith(kXKey + "ignored", kMarker).encodeData(u(plain), plain.size()).toString(),
              coderWith(kXKey, kMarker).encodeData(u(plain), plain.size()).toString());

    const tova::Settings& settings = tova::Settings::get();
    ResourcesDecode fromSettings;
    // A coder built without arguments takes its key and marker from the settings; the comparison
    // below confirms that they are the same values.
    EXPECT_TRUE(fromSettings.isKeySet());
    EXPECT_EQ(fromSettings.encodeData(u(plain), plain.size()).toString(),
              coderWith(settings.xxteaKey, settings.xxteaMarker)
                  .encodeData(u(plain), plain.size())
                  .toString());

    // Without a setting, the shipped key and marker (literal here, as the shipped files use them).
    const tova::Settings defaults = tova::Settings::read("/nonexistent/tova.conf");
    // These literals are meant to fail when a default changes, because files already sealed with
    // the old value could not be opened with a new one. Reading a path that does not exist keeps a
    // local configuration out of the check.
    EXPECT_EQ(defaults.xxteaKey, "Gd7Rn2XqLw5TcJ8e");
    EXPECT_EQ(defaults.xxteaMarker, "ismibadquz");
    EXPECT_EQ(defaults.desKey, "Pz3nVd8Y");
}

// --- the protected-resource read -----------------------------------------------------------------

using tova::test::LogCapture;

TEST(ProtectedReadTest, XmlPathsAreDesDecipheredAndEverythingElseGoesThroughXXTea) {
    tova::installProtectedResourceDecoder();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string dir = tova::test::TestEnv::makeDir("protected-read");
    // Taken from the game data and not from kKey, so the files are enciphered with the key that
    // the protected read is expected to use.
    const std::string desKey = tova::TovaData::getCData()->desKey;
    const tova::Settings& settings = tova::Settings::get();
    ResourcesDecode coder = coderWith(settings.xxteaKey, settings.xxteaMarker);

    const std::string table = "<root><row><id>1</id></row></root>\n";
    tova::test::writeFile(dir + "table.xml", encipher(table, desKey));
    tova::test::writeFile(dir + "tablexml",
                          encipher(table, desKey));  // only the last three characters count
    const std::string picture = "\x89PNG picture bytes";
    const std::string sealed = coder.encodeData(u(picture), picture.size()).toString();
    tova::test::writeFile(dir + "picture.png", sealed);
    tova::test::writeFile(dir + "plain.png", picture);
    // XXTEA data under an ".xml" name is deciphered with DES all the same, never decoded.
    tova::test::writeFile(dir + "marked.xml", sealed);
    // The marker is correct but the length word is 99, while four words leave room for 12 bytes at
    // most. The data is therefore recognised as protected and then refused.
    tova::test::writeFile(
        dir + "damaged.png",
        sealedWords({1, 2, 3, 99}, settings.xxteaKey, settings.xxteaMarker).toString());

    // Capturing starts after the files are written, so the log holds only what the reads report.
    // The five good reads must leave it empty.
    LogCapture log;
    EXPECT_EQ(files->getFileDataFromEncrpy(dir + "table.xml").toString(), table);
    EXPECT_EQ(files->getFileDataFromEncrpy(dir + "tablexml").toString(), table);
    EXPECT_EQ(files->getFileDataFromEncrpy(dir + "picture.png").toString(), picture);
    EXPECT_EQ(files->getFileDataFromEncrpy(dir + "plain.png").toString(), picture);
    const engine::Data marked = files->getFileDataFromEncrpy(dir + "marked.xml");
    // With the shipped 10-byte marker the sealed picture is 34 bytes, four DES blocks and 2 bytes.
    // The read must treat the partial block as decipher does, and the wrong cipher raises no
    // error: the caller simply gets noise.
    EXPECT_EQ(marked.toString(), decipher(sealed, desKey));
    EXPECT_NE(marked.toString(), picture);
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(files->getFileDataFromEncrpy(dir + "damaged.png").isNull());
    EXPECT_TRUE(files->getFileDataFromEncrpy(dir + "missing.png").isNull());
    // The wording tells the two failures apart: "result1" for a file that was read but did not
    // decode, "result" for one that could not be read.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Get data from file(" + dir + "damaged.png) result1 failed!",
                               "Get data from file(" + dir + "missing.png) result failed!"}));

    EXPECT_TRUE(tova::decodeProtectedResource("a.xml", engine::Data()).isNull());
}

// --- tova-pack
// --------------------------------------------------------------------------------------

namespace {

struct PackRun {
    // Stays -1 if the tool cannot be started or is ended by a signal, so it cannot be mistaken for
    // one of the tool's exit codes 0, 1 and 2.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tova-pack with the arguments, its output captured in files of the scratch folder.
PackRun pack(const std::vector<std::string>& args) {
    // Gives each run its own pair of output files, so one run does not overwrite the output of
    // another within this process.
    static int counter = 0;
    const std::string base =
        tova::test::TestEnv::scratch() + "pack-run-" + std::to_string(++counter);
    const std::string tool = std::string(TOVA_BINARY_DIR) + "/tova-pack";
    std::vector<std::string> all = {tool};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, so that vector must not change once this list is
    // filled. The closing null pointer marks the end of the arguments for posix_spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files and not to pipes, so a tool that prints a lot cannot block while the
    // parent is waiting for it to end.
    posix_spawn_file_actions_addopen(&actions, 1, (base + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    PackRun run;
    pid_t pid = 0;
    // posix_spawn takes the path as given, without searching PATH, and returns the error number
    // itself instead of setting errno; that is why the result goes straight to strerror.
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "cannot start " + tool + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    // Waiting comes before the output files are read, as they are complete only once the tool has
    // ended.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = tova::test::readFile(base + ".out");
    run.err = tova::test::readFile(base + ".err");
    return run;
}

}  // namespace

TEST(TovaPackTest, FileCommandsRoundTripWithTheLibrary) {
    const std::string dir = tova::test::TestEnv::makeDir("pack-files");
    const std::string plain = "<root><row><name>card</name></row></root>\n";
    tova::test::writeFile(dir + "plain.xml", plain);
    const std::string desKey = tova::Settings::get().desKey;

    PackRun r = pack({"des-encrypt", dir + "plain.xml", dir + "cipher.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tova::test::readFile(dir + "cipher.xml"), encipher(plain, desKey));
    r = pack({"des-decrypt", dir + "cipher.xml", dir + "back.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tova::test::readFile(dir + "back.xml"), plain);

    // Here the options stand before the command, while the xxtea-wrap call further down has them
    // after the operands. The tool has to accept both places.
    r = pack({"--key", "OtherKey", "des-encrypt", dir + "plain.xml", dir + "other.xml"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tova::test::readFile(dir + "other.xml"), encipher(plain, "OtherKey"));

    const std::string picture = "picture bytes";
    tova::test::writeFile(dir + "p.png", picture);
    r = pack({"xxtea-wrap", dir + "p.png", dir + "p.sealed", "--key", "k", "--marker", "MARK"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string sealed = tova::test::readFile(dir + "p.sealed");
    // The tool and the library must also agree on short keys: "k" is filled with zeros to 16 bytes
    // on both sides.
    EXPECT_EQ(coderWith("k", "MARK").decodeData(engine::Data::fromString(sealed)).toString(),
              picture);
    r = pack({"--key", "k", "--marker", "MARK", "xxtea-unwrap", dir + "p.sealed", dir + "p.back"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tova::test::readFile(dir + "p.back"), picture);
    // Without options the settings' key and marker are used, as the game uses them.
    r = pack({"xxtea-wrap", dir + "p.png", dir + "p2.sealed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ResourcesDecode()
                  .decodeData(engine::Data::fromString(tova::test::readFile(dir + "p2.sealed")))
                  .toString(),
              picture);
}

TEST(TovaPackTest, ContentPackEnciphersTheTablesAndCopiesTheRest) {
    const std::string src = tova::test::TestEnv::makeDir("pack-src");
    const std::string dst = tova::test::TestEnv::scratch() + "pack-dst/";  // created by the tool
    const std::string desKey = tova::Settings::get().desKey;
    const std::string tables[] = {"xml/card_dt.xml", "xml/deeper/skill.xml",
                                  "language/language.xml", "xinshouyindao/xinshouyindao.xml"};
    for (const std::string& t : tables)
        tova::test::writeFile(src + t, "<root><row><id>" + t + "</id></row></root>\n");
    // Files the cipher must leave alone. Being XML is not enough (other/plain.xml lies outside the
    // table folders), and neither is being in a table folder (xml/notes.txt is not XML). The card
    // picture belongs to the content and not to a separate art folder, so it is copied too.
    const std::string copies[] = {"tovaui/denglu.csb", "other/plain.xml", "xml/notes.txt",
                                  "tova.conf", "card/medium/1_m.png"};
    for (const std::string& c : copies) tova::test::writeFile(src + c, "bytes of " + c);
    tova::test::writeFile(src + "README.md", "about the content");
    tova::test::writeFile(src + "xml/README.md", "about the tables");
    // Readable text that must not reach the packed folder: the tool writes the eight cleared bytes
    // there instead of copying the file.
    tova::test::writeFile(src + "ash/temp.xml", "left over plaintext");

    const PackRun r = pack({"content", src, dst});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& t : tables) {
        const std::string packed = tova::test::readFile(dst + t);
        EXPECT_EQ(packed, encipher("<root><row><id>" + t + "</id></row></root>\n", desKey)) << t;
    }
    for (const std::string& c : copies)
        EXPECT_EQ(tova::test::readFile(dst + c), "bytes of " + c) << c;
    EXPECT_FALSE(exists(dst + "README.md"));
    EXPECT_FALSE(exists(dst + "xml/README.md"));
    EXPECT_EQ(tova::test::readFile(dst + "ash/temp.xml"), kCleared);

    // Packing again over the same folder gives the same result.
    ASSERT_EQ(pack({"content", src, dst}).status, 0);
    // The second run starts from the plain source again, so the table is enciphered once and not a
    // second time over the packed copy.
    EXPECT_EQ(tova::test::readFile(dst + tables[0]),
              encipher("<root><row><id>" + tables[0] + "</id></row></root>\n", desKey));

    // An empty content folder still gives the cleared temporary file.
    const std::string emptyDst = tova::test::TestEnv::scratch() + "pack-empty/";
    ASSERT_EQ(pack({"content", tova::test::TestEnv::makeDir("pack-nothing"), emptyDst}).status, 0);
    EXPECT_EQ(tova::test::readFile(emptyDst + "ash/temp.xml"), kCleared);
}

// The drawn art packed over the content: compressed textures sealed with the texture key (they
// open with it and with no other), card faces XXTEA-protected, the rest copied; the build's stamp
// stays out.
TEST(TovaPackTest, ArtIsPackedOverTheContentSealedAndProtected) {
    const std::string src = tova::test::TestEnv::makeDir("pack-art-src");
    const std::string art = tova::test::TestEnv::makeDir("pack-art");
    const std::string dst = tova::test::TestEnv::scratch() + "pack-art-dst/";
    tova::test::writeFile(src + "hero/hero.csb", "{}");
    // The same path exists in the art folder with other bytes, which shows which of the two
    // sources wins.
    tova::test::writeFile(src + "gongyong/shuzi.png", "old bytes");
    // A real texture from the build's own art, so the art has to be built before this test can
    // pass.
    const std::string texture = tova::test::readFile(TOVA_BINARY_DIR "/art/hero/hero0.pvr.ccz");
    ASSERT_FALSE(texture.empty());
    tova::test::writeFile(art + "hero/hero0.pvr.ccz", texture);
    // Of the two card folders only medium is sealed; the small picture next to it must arrive
    // unchanged.
    tova::test::writeFile(art + "card/medium/7_m.png", "face bytes");
    tova::test::writeFile(art + "card/small/7_s.png", "small bytes");
    tova::test::writeFile(art + "gongyong/shuzi.png", "drawn bytes");
    tova::test::writeFile(art + ".made", "");

    const PackRun r = pack({"content", src, dst, art});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tova::test::readFile(dst + "hero/hero.csb"), "{}");
    EXPECT_EQ(tova::test::readFile(dst + "gongyong/shuzi.png"), "drawn bytes");  // art wins
    EXPECT_EQ(tova::test::readFile(dst + "card/small/7_s.png"), "small bytes");
    EXPECT_FALSE(exists(dst + ".made"));

    tova::ResourcesDecode coder;
    const std::string face = tova::test::readFile(dst + "card/medium/7_m.png");
    ASSERT_TRUE(coder.isMarked(reinterpret_cast<const unsigned char*>(face.data()), face.size()));
    EXPECT_EQ(coder.decodeData(engine::Data::fromString(face)).toString(), "face bytes");

    const std::string sealed = tova::test::readFile(dst + "hero/hero0.pvr.ccz");
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    std::vector<uint8_t> rgba, plain;
    engine::CompressedTextureInfo info;
    std::string error;
    // Decodes the original texture first to get reference pixels. The comparison is made on
    // decoded pixels, since the sealed file's bytes are expected to differ from the original's.
    ASSERT_TRUE(engine::decodeCompressedTexture(
        reinterpret_cast<const unsigned char*>(texture.data()), texture.size(),
        tova::Settings::get().textureKey.data(), plain, info, error))
        << error;
    EXPECT_FALSE(info.sealed);
    ASSERT_TRUE(engine::decodeCompressedTexture(
        bytes, sealed.size(), tova::Settings::get().textureKey.data(), rgba, info, error))
        << error;
    EXPECT_TRUE(info.sealed);
    EXPECT_EQ(rgba, plain);
    const uint32_t other[4] = {1, 2, 3, 4};
    EXPECT_FALSE(engine::decodeCompressedTexture(bytes, sealed.size(), other, rgba, info, error));

    // The folder exists, because hero/hero.csb was written into it, so the failure is due to its
    // place inside the content.
    EXPECT_EQ(pack({"content", src, dst, src + "hero"}).status, 1);  // art inside the content
}

// The designers' check: silent and 0 over the content as it stands; one line per fault and 1 over
// a copy with a stage naming a monster that is not there; 1 with a message for no folder.
TEST(TovaPackTest, CheckPrintsOneLinePerFaultAndFailsOnAny) {
    // This is the project's real content and not a sample, so a mistake in any checked table makes
    // this test fail.
    const std::string content = std::string(TOVA_SOURCE_DIR) + "/content";
    const PackRun good = pack({"check", content});
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(good.err, "");
    // With the build's art, its pictures too.
    const PackRun drawn = pack({"check", content, TOVA_BINARY_DIR "/art"});
    EXPECT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_EQ(drawn.out, "");

    const std::string copy = tova::test::TestEnv::makeDir("pack-check");
    // The target folder already exists. Without overwrite_existing, a file already present there
    // would make the copy throw.
    std::filesystem::copy(content, copy,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::string stages = tova::test::readFile(copy + "xml/ptfbnew.xml");
    const size_t at = stages.find("<monster>2001,");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 14 characters long: 9 for the tag, 4 for the number and 1 for the
    // comma. Only the first match is replaced, which is why the expected message names row 1.
    stages.replace(at, 14, "<monster>2999,");
    tova::test::writeFile(copy + "xml/ptfbnew.xml", stages);
    const PackRun bad = pack({"check", copy});
    EXPECT_EQ(bad.status, 1);
    // The whole output is compared, so a second line caused by the same mistake would fail the
    // test as well.
    EXPECT_EQ(bad.out, "xml/ptfbnew.xml: row 1: monster: no monster 2999 in xml/monster_dt.xml\n");

    const PackRun none = pack({"check", copy + "nothing-here"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("does not exist"), std::string::npos) << none.err;
    // A missing operand is a usage error with status 2, while a folder that does not exist is a
    // failed check with status 1.
    EXPECT_EQ(pack({"check"}).status, 2);
}

TEST(TovaPackTest, BadUsageAndBadInputFailWithAMessage) {
    const std::string dir = tova::test::TestEnv::makeDir("pack-errors");
    tova::test::writeFile(dir + "seven.bin", "1234567");
    tova::test::writeFile(dir + "unmarked.png", "plain picture");
    const tova::Settings& settings = tova::Settings::get();
    // Sixteen bytes are four words, so they decode only if the last one happens to decipher to a
    // length from 9 to 12.
    tova::test::writeFile(dir + "damaged.png", settings.xxteaMarker + std::string(16, 'z'));

    struct Case {
        // Status 2 stands for a command line the tool cannot act on, status 1 for a command that
        // was understood but failed. The message needs to be only a part of the error output.
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{}, 2, "no command given"},
        {{"shuffle", "a", "b"}, 2, "unknown command shuffle"},
        {{"des-encrypt", dir + "seven.bin"}, 2, "des-encrypt takes two operands"},
        {{"--frobnicate", "content", "a", "b"}, 2, "unknown option --frobnicate"},
        {{"des-encrypt", "a", "b", "--key"}, 2, "option --key needs a value"},
        {{"--marker", "", "xxtea-wrap", "a", "b"}, 2, "option --marker needs a non-empty value"},
        {{"des-encrypt", dir + "missing", dir + "x"}, 1, "cannot read " + dir + "missing"},
        {{"des-encrypt", dir + "seven.bin", dir + "no/such/x"},
         1,
         "cannot write " + dir + "no/such/x"},
        {{"des-decrypt", dir + "seven.bin", dir + "x"}, 1, "is not DES-protected"},
        {{"xxtea-unwrap", dir + "unmarked.png", dir + "x"}, 1, "does not start with the marker"},
        {{"xxtea-unwrap", dir + "damaged.png", dir + "x"}, 1, "does not decode"},
        {{"content", dir + "missing", dir + "out"}, 1, "does not exist"},
        // A folder where a file belongs: named, never an abort.
        {{"des-encrypt", dir, dir + "x"}, 1, "cannot read " + dir + ": it is a folder"},
        {{"des-decrypt", dir, dir + "x"}, 1, "cannot read " + dir + ": it is a folder"},
        {{"xxtea-wrap", dir, dir + "x"}, 1, "cannot read " + dir + ": it is a folder"},
        {{"xxtea-unwrap", dir, dir + "x"}, 1, "cannot read " + dir + ": it is a folder"},
        {{"des-encrypt", dir + "seven.bin", dir}, 1, "cannot write " + dir},
        {{"content", dir + "seven.bin", dir + "out"}, 1, "does not exist"},
        {{"content", dir, dir + "inside"}, 1, "lies inside the content folder"},
    };
    for (const Case& c : cases) {
        const PackRun r = pack(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The failing commands above that name this file as their output must not leave it behind.
    EXPECT_FALSE(exists(dir + "x"));

    const PackRun help = pack({"--help"});
    // Help that was asked for is a success and goes to standard output, unlike the usage errors
    // above, which are looked for in the error output.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tova-pack"), std::string::npos);
}

// The DES commands go through a file piece by piece: a piece whose last block looks like padding
// keeps its bytes, only the file's own end is unpadded, and the output may replace the input.
TEST(TovaPackTest, DesCommandsStreamFilesOfManyPieces) {
    const std::string dir = tova::test::TestEnv::makeDir("pack-stream");
    const std::string desKey = tova::Settings::get().desKey;
    // An empty file, exactly one piece, and three pieces with 5 bytes over (196613 bytes).
    for (size_t size : {size_t{0}, size_t{65536}, size_t{65536 * 3 + 5}}) {
        std::string plain(size, 'x');
        // The pattern repeats every 23 bytes, which does not divide the piece size: the second
        // piece starts with 'j' and not 'a', so pieces that were swapped or repeated would show.
        for (size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 23);
        // The end of every 64 KiB piece but the last reads as two bytes of padding.
        for (size_t end = 65536; end < size; end += 65536) {
            // A zero and a 2 are a well-formed ending of two padding bytes. If each piece were
            // unpadded by itself, 2 bytes would be lost at 65536, 131072 and 196608. The one-piece
            // file is left as it is, because its end is the end of the file.
            plain[end - 2] = '\0';
            plain[end - 1] = '\2';
        }
        tova::test::writeFile(dir + "plain.bin", plain);
        PackRun r = pack({"des-encrypt", dir + "plain.bin", dir + "cipher.bin"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The in-memory cipher handles the whole text in one call, so equality shows that the
        // pieces join without padding in between. Only the last 5 bytes are filled up, with two
        // zeros and the count 3.
        EXPECT_EQ(tova::test::readFile(dir + "cipher.bin"), encipher(plain, desKey)) << size;
        tova::test::writeFile(dir + "work.bin", tova::test::readFile(dir + "cipher.bin"));
        // Input and output are the same path, so the tool must not empty the file before it has
        // read it.
        r = pack({"des-decrypt", dir + "work.bin", dir + "work.bin"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which can be
        // nearly 200 KB each.
        EXPECT_TRUE(tova::test::readFile(dir + "work.bin") == plain) << size;
    }
}
