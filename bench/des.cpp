// DES-ECB decryption of one 4 MiB buffer: ours (the in-memory decipher the resource read uses)
// next to OpenSSL's DES-ECB on the same ciphertext and key. Prints the throughput ratio.
#include <benchmark/benchmark.h>
#include <openssl/des.h>

#include <random>
#include <string>
#include <vector>

#include "data/TovaDes.h"
#include "support/RatioReporter.h"

// The legacy DES interface is deprecated in OpenSSL 3 but is the plain ECB anchor we want.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// 4 MiB is 4,194,304 bytes, a multiple of the 8-byte DES block: 524,288 blocks with no remainder.
constexpr size_t kBufferSize = 4u << 20;
// Must stay exactly eight characters: the OpenSSL benchmark copies the whole string into an 8-byte
// DES_cblock, so a longer key would write past it and a shorter one would leave bytes unset.
const std::string kKey = "Pz3nVd8Y";

// Built on the first call and kept. Both benchmarks call this before their loops, so the
// encryption is not timed, and the fixed seed gives the same input in each run.
const std::vector<unsigned char>& cipherText() {
    static const std::vector<unsigned char> bytes = [] {
        std::mt19937 rng(20261223);
        std::vector<unsigned char> plain(kBufferSize);
        for (auto& b : plain) b = static_cast<unsigned char>(rng());
        const engine::Data cipher =
            tova::TovaDes::sharedDesHelper()->DES_Encrypt_ByChar(plain.data(), kKey, plain.size());
        return std::vector<unsigned char>(cipher.getBytes(), cipher.getBytes() + cipher.getSize());
    }();
    return bytes;
}

void BM_TovaDesDecrypt(benchmark::State& state) {
    const std::vector<unsigned char>& cipher = cipherText();
    for (auto _ : state) {
        engine::Data plain = tova::TovaDes::sharedDesHelper()->DES_Decrypt_ByChar(
            cipher.data(), kKey, cipher.size());
        benchmark::DoNotOptimize(plain.getBytes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_OpenSslDesDecrypt(benchmark::State& state) {
    const std::vector<unsigned char>& cipher = cipherText();
    // Allocated once outside the loop, so the timing leaves this allocation out.
    std::vector<unsigned char> plain(cipher.size());
    for (auto _ : state) {
        // Key setup is timed here, once per buffer, since the other benchmark also passes the raw
        // key with each call.
        DES_cblock key;
        std::copy(kKey.begin(), kKey.end(), key);
        DES_key_schedule schedule;
        // The unchecked variant takes the key without testing its parity bits or rejecting weak
        // keys.
        DES_set_key_unchecked(&key, &schedule);
        // ECB blocks are independent, so no state passes between steps; the size must be a
        // multiple of 8.
        for (size_t i = 0; i < cipher.size(); i += 8)
            DES_ecb_encrypt(
                reinterpret_cast<const_DES_cblock*>(const_cast<unsigned char*>(cipher.data() + i)),
                reinterpret_cast<DES_cblock*>(plain.data() + i), &schedule, DES_DECRYPT);
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

}  // namespace

BENCHMARK(BM_TovaDesDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslDesDecrypt)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The ratio reads bytes_per_second, which both benchmarks fill through SetBytesProcessed.
    return tova::bench::runRatios(
        argc, argv,
        {{"DES-ECB decryption, ours / OpenSSL throughput", "BM_TovaDesDecrypt",
          "BM_OpenSslDesDecrypt", "bytes_per_second", "(goal >= 1.0)"}});
}
