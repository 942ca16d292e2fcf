// AESHelper against raw OpenSSL over 64 MiB: the cipher alone against an
// EVP loop into a ready buffer, and EncryptBytes (cipher and Base64 text)
// against EVP plus OpenSSL's Base64 encoder.
#include <openssl/evp.h>

#include <cstdio>

#include "bench/FileBenchSupport.h"
#include "framework/data/AESHelper.h"

namespace {

using Engine::Framework::AESHelper;
using namespace vesk::bench;

// A whole number of 16-byte AES blocks, so CBC padding adds one full block: 67108864 bytes in give
// 67108880 out, hence the + 16 on the output buffers.
constexpr std::size_t kSize = 64 * 1024 * 1024;

// REQUIRES: out has room for in.size() + 16 bytes, and in.size() fits an int. Returns the
// ciphertext length and leaves out at its full size.
std::size_t RawEvp(const AESHelper::Digest& key, const std::vector<std::uint8_t>& in,
                   std::vector<std::uint8_t>& out) {
    static const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv);
    int len = 0;
    int tail = 0;
    EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size()));
    // The padding block goes right behind the len bytes already written; with whole blocks as
    // input, tail is 16.
    EVP_EncryptFinal_ex(ctx, out.data() + len, &tail);
    EVP_CIPHER_CTX_free(ctx);
    return static_cast<std::size_t>(len + tail);
}

}  // namespace

int main() {
    std::mt19937_64 rng(7);
    const std::vector<std::uint8_t> plain = RandomBytes(kSize, rng);
    const AESHelper::Digest key = AESHelper::SHAPython256("bench passphrase");
    // EncryptBytes takes no key argument, so the instance needs its key before the timed runs;
    // EncryptRaw is handed the digest instead.
    AESHelper::Instance().SetKey("bench passphrase");
    std::vector<std::uint8_t> out(kSize + 16);
    // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes and a closing NUL:
    // 67108880 bytes make 22369627 groups, so 89478508 characters + 1.
    std::vector<unsigned char> text((kSize + 16 + 2) / 3 * 4 + 1);
    constexpr int kRuns = 7;
    // Sums the output sizes and is printed at the end, so the results of the timed calls count as
    // used.
    std::size_t sink = 0;

    const double evp = MedianSeconds(kRuns, [&] { sink += RawEvp(key, plain, out); });
    std::vector<std::uint8_t> scratch(kSize + 16);
    const double ours =
        MedianSeconds(kRuns, [&] { sink += AESHelper::EncryptRaw(key, plain, scratch); });
    const double oursAllocating =
        MedianSeconds(kRuns, [&] { sink += AESHelper::EncryptRaw(key, plain).size(); });
    const double evpBase64 = MedianSeconds(kRuns, [&] {
        const std::size_t n = RawEvp(key, plain, out);
        sink +=
            static_cast<std::size_t>(EVP_EncodeBlock(text.data(), out.data(), static_cast<int>(n)));
    });
    const double oursBase64 =
        MedianSeconds(kRuns, [&] { sink += AESHelper::Instance().EncryptBytes(plain).size(); });

    std::printf("64 MiB, median of %d, 1 thread (cores: %u)\n", kRuns, Cores());
    // Medians are in seconds: 0.05 would print as 50.0 ms and 64 / 0.05 = 1280 MiB/s.
    std::printf("raw EVP AES-256-CBC:          %.1f ms (%.0f MiB/s)\n", evp * 1e3, 64 / evp);
    std::printf("AESHelper cipher:             %.1f ms  ratio %.3f (aim <= 1.10)\n", ours * 1e3,
                ours / evp);
    std::printf("  returning a new vector:     %.1f ms  ratio %.3f (fresh 64 MiB pages)\n",
                oursAllocating * 1e3, oursAllocating / evp);
    std::printf("EVP + EVP_EncodeBlock:        %.1f ms\n", evpBase64 * 1e3);
    std::printf("AESHelper::EncryptBytes:      %.1f ms  ratio %.3f\n", oursBase64 * 1e3,
                oursBase64 / evpBase64);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
