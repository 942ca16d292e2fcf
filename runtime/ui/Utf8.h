// UTF-8 reading shared by the renderers: the length of a sequence from its
// lead byte and the code point of a whole sequence. Broken input never reads
// past the text: a stray or cut-off byte is a sequence of length 1.
//
// Thread rule: pure functions.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt::utf8 {

// Length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
inline std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    return lead >= 0xC2 ? 2 : 1;
}

// The code point of the `length`-byte sequence at `at`. REQUIRES: the
// sequence lies within `s`.
inline char32_t DecodeAt(std::string_view s, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    switch (length) {
        case 2:
            return static_cast<char32_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
        case 3:
            return static_cast<char32_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                                         (byte(2) & 0x3F));
        case 4:
            return static_cast<char32_t>(((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                                         ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F));
        default:
            return byte(0);
    }
}

// The sequence at `i`, moving `i` past it; its length is in `length`.
inline char32_t Next(std::string_view s, std::size_t& i, std::size_t& length) {
    length = SequenceLength(static_cast<unsigned char>(s[i]));
    if (i + length > s.size()) {
        length = 1;
    }
    const char32_t cp = DecodeAt(s, i, length);
    i += length;
    return cp;
}

}  // namespace rt::utf8
