// Base64: the standard alphabet of RFC 4648 with "=" padding and no line
// breaks, the text form of every ciphertext the framework writes.
//
// Decode is strict about the alphabet and the padding; like the decoder the
// data files were first written for, it skips white space (space, tab, CR,
// LF) anywhere in the text, so a table file with a trailing line break still
// reads. Stateless; any thread.
#pragma once

#include <cstdint>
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
    static std::string Encode(std::span<const std::uint8_t> bytes);
    // Throws Base64Error for a character outside the alphabet, a length that
    // is not a multiple of four (white space not counted) or misplaced "=".
    static std::vector<std::uint8_t> Decode(std::string_view text);
    static constexpr std::size_t EncodedLength(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }
};

}  // namespace Engine::Framework
