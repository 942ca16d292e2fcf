#include "framework/data/NameHash.h"

namespace Engine::Framework {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`, moving it past the sequence.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    // An overlong form would let "\xC0\x80" pass for the terminating zero
    // (and other bytes for plain letters); an encoded surrogate is no
    // character. Neither decodes to what it spells.
    static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp > 0x10FFFF || cp < kShortest[extra] || surrogate ? kReplacement : cp;
}

// Calls sink(unit) for each UTF-16 code unit until sink returns false.
template <typename Sink>
void ForEachUtf16(std::string_view s, Sink&& sink) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        const char32_t cp = NextCodePoint(s, pos);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            if (!sink(static_cast<std::uint16_t>(0xD800 + (v >> 10))) ||
                !sink(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)))) {
                return;
            }
        } else if (!sink(static_cast<std::uint16_t>(cp))) {
            return;
        }
    }
}

}  // namespace

std::int32_t NameHash::Of(std::string_view utf8Name) {
    std::uint32_t h1 = 5381;
    std::uint32_t h2 = 5381;
    bool odd = false;
    ForEachUtf16(utf8Name, [&](std::uint16_t c) {
        if (c == 0) {
            return false;
        }
        std::uint32_t& h = odd ? h2 : h1;
        h = (h * 33u) ^ c;
        odd = !odd;
        return true;
    });
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

bool NameHash::IsValidUtf8(std::string_view utf8Name) {
    std::size_t pos = 0;
    while (pos < utf8Name.size()) {
        const std::size_t start = pos;
        if (NextCodePoint(utf8Name, pos) == kReplacement &&
            utf8Name.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::size_t NameHash::Utf16Length(std::string_view utf8Name) {
    std::size_t n = 0;
    ForEachUtf16(utf8Name, [&](std::uint16_t) {
        ++n;
        return true;
    });
    return n;
}

}  // namespace Engine::Framework
