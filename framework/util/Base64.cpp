#include "framework/util/Base64.h"

#include <openssl/evp.h>

#include <array>
#include <climits>

namespace Engine::Framework {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kSpace = 0xFE;
constexpr std::uint8_t kPad = 0xFD;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) {
        v = kInvalid;
    }
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    table[static_cast<unsigned char>(' ')] = kSpace;
    table[static_cast<unsigned char>('\t')] = kSpace;
    table[static_cast<unsigned char>('\r')] = kSpace;
    table[static_cast<unsigned char>('\n')] = kSpace;
    table[static_cast<unsigned char>('=')] = kPad;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64::Encode(std::span<const std::uint8_t> bytes) {
    std::string text(EncodedLength(bytes.size()), '\0');
    // EVP_EncodeBlock writes no line breaks, plus a terminating NUL; it takes
    // an int length, so long inputs go in slices of whole 3-byte groups.
    constexpr std::size_t kSlice = std::size_t{INT_MAX} / 4 * 3;
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < bytes.size()) {
        const std::size_t n = std::min(kSlice, bytes.size() - in);
        const std::size_t produced = EncodedLength(n);
        // The NUL needs one byte beyond the text; the last slice writes it
        // into the string's own terminator slot.
        EncodeInto(bytes.subspan(in, n), text.data() + out);
        in += n;
        out += produced;
    }
    return text;
}

namespace {

bool IsSpace(char c) {
    return kDecode[static_cast<unsigned char>(c)] == kSpace;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Base64::TryDecode(std::string_view text, Mode mode,
                                                           const char** reason) {
    const auto fail = [reason](const char* why) {
        if (reason != nullptr) {
            *reason = why;
        }
        return std::nullopt;
    };
    if (mode == Mode::Strict) {
        while (!text.empty() && IsSpace(text.back())) {
            text.remove_suffix(1);
        }
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;   // sextets in `group`
    int padding = 0;  // "=" seen so far
    for (const char c : text) {
        const std::uint8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v == kSpace && mode == Mode::SkipWhiteSpace) {
            continue;
        }
        if (v == kInvalid || v == kSpace) {
            return fail("Base64 text holds a character outside the alphabet");
        }
        if (v == kPad) {
            // "=" only in the last one or two places of a group.
            if (filled < 2) {
                return fail("Base64 padding in the wrong place");
            }
            ++padding;
            ++filled;
            group <<= 6;
        } else {
            if (padding > 0) {
                return fail("Base64 data after padding");
            }
            group = (group << 6) | v;
            ++filled;
        }
        if (filled == 4) {
            // Canonical Base64 leaves the bits below the last whole byte zero.
            if (mode == Mode::Strict && ((padding == 1 && (group & 0xFF) != 0) ||
                                         (padding == 2 && (group & 0xFFFF) != 0))) {
                return fail("Base64 padding bits are not zero");
            }
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            if (padding < 2) {
                bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            }
            if (padding < 1) {
                bytes.push_back(static_cast<std::uint8_t>(group));
            }
            group = 0;
            filled = 0;
            if (padding > 0) {
                padding = 3;  // any further symbol is an error
            }
        }
    }
    if (filled != 0) {
        return fail("Base64 text length is not a multiple of four");
    }
    return bytes;
}

std::size_t Base64::EncodeInto(std::span<const std::uint8_t> bytes, char* out) {
    return static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                                                    bytes.data(), static_cast<int>(bytes.size())));
}

std::vector<std::uint8_t> Base64::Decode(std::string_view text) {
    const char* reason = nullptr;
    std::optional<std::vector<std::uint8_t>> bytes = TryDecode(text, Mode::SkipWhiteSpace, &reason);
    if (!bytes) {
        throw Base64Error(reason);
    }
    return std::move(*bytes);
}

}  // namespace Engine::Framework
