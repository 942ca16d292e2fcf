// Digest: the project's one MD5, SHA-256 and hex encoder.
//
// Md5 is incremental: Update() any number of times, then Finish(). Every
// OpenSSL call is checked; a failure inside the library makes Finish()
// return an error instead of a digest of half the bytes. After Finish() the
// object may be Reset() and used again.
//
// Thread rule: one Md5 object belongs to one thread at a time; the free
// functions are safe from any thread.
#pragma once

#include "base/Status.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace rt {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

class Md5 {
public:
    Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;
    ~Md5();

    void Update(std::span<const std::uint8_t> bytes);
    void Update(std::string_view bytes);
    // The digest of everything added since construction or the last Reset;
    // an error when the digest library failed at any step.
    [[nodiscard]] Result<Md5Digest> Finish();
    // Forgets what was added; the object starts over.
    void Reset();

private:
    struct CtxFree {
        void operator()(EVP_MD_CTX* ctx) const;
    };
    std::unique_ptr<EVP_MD_CTX, CtxFree> m_ctx;
    bool m_ok = false;
};

// MD5 of a whole stream (read in 64 KiB blocks); an error on a read error.
[[nodiscard]] Result<Md5Digest> Md5OfStream(std::istream& in);
// MD5 of a file's bytes; an error when it cannot be opened or read.
[[nodiscard]] Result<Md5Digest> Md5OfFile(const std::string& path);

[[nodiscard]] Result<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes);
[[nodiscard]] Result<Sha256Digest> Sha256(std::string_view bytes);

// Lower-case hex, two digits per byte.
std::string HexLower(std::span<const std::uint8_t> bytes);

}  // namespace rt
