// Base64: the standard alphabet of RFC 4648 with "=" padding and no line
// breaks, the text form of every ciphertext the framework writes.
//
// Two decoding modes, one decoder:
//   Strict: the standard alphabet only, padding required (the length is a
//     multiple of four), the bits below the last whole byte zero, white space
//     after the text ignored and anywhere else refused: the one canonical
//     text of every byte string (the server envelope).
//   SkipWhiteSpace: strict about the alphabet and the padding's place but,
//     like the decoder the data files were first written for, skips white
//     space (space, tab, CR, LF) anywhere and does not look at the padding
//     bits, so a table file with line breaks still reads.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Framework {

// Raised by Base64::Decode for text that is not Base64.
class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Base64 {
public:
    enum class Mode { Strict, SkipWhiteSpace };

    static std::string Encode(std::span<const std::uint8_t> bytes);
    static std::string Encode(std::string_view bytes) {
        return Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // Encodes one piece of a longer text at `out`, for writers that stream:
    // every piece but the last must be a whole number of 3-byte groups.
    // Returns the characters written. REQUIRES: EncodedLength(bytes.size()) + 1
    // bytes at `out` (a terminating NUL follows the text); bytes.size() < 2^31.
    static std::size_t EncodeInto(std::span<const std::uint8_t> bytes, char* out);
    // SkipWhiteSpace. Throws Base64Error for a character outside the alphabet,
    // a length that is not a multiple of four (white space not counted) or
    // misplaced "=".
    static std::vector<std::uint8_t> Decode(std::string_view text);
    // nullopt for text the mode refuses; *reason (when given) then names why.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> TryDecode(
        std::string_view text, Mode mode, const char** reason = nullptr);
    static constexpr std::size_t EncodedLength(std::size_t byteCount) {
        return (byteCount + 2) / 3 * 4;
    }
};

}  // namespace Engine::Framework
