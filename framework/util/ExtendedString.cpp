#include "framework/util/ExtendedString.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Engine::Framework {

namespace {

bool IgnoresCase(CompareOptions options) {
    const auto bits = static_cast<std::uint32_t>(options);
    return (bits & (static_cast<std::uint32_t>(CompareOptions::IgnoreCase) |
                    static_cast<std::uint32_t>(CompareOptions::OrdinalIgnoreCase))) != 0;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) {
        return false;
    }
    if (!ignoreCase) {
        return a == b;
    }
    return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

// Decodes UTF-8 into code points; a byte that starts no valid sequence counts as one unit.
std::u32string CodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        bool valid = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; valid && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out.push_back(0xDC00 + b);  // a lone byte keeps its identity
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    throw std::invalid_argument(std::string("not a hexadecimal digit: ") + c);
}

unsigned ReadHex(std::string_view s, std::size_t& i, int digits) {
    if (i + static_cast<std::size_t>(digits) > s.size()) {
        throw std::invalid_argument("hexadecimal escape cut short");
    }
    unsigned value = 0;
    for (int k = 0; k < digits; ++k) {
        value = value * 16 + HexValue(s[i++]);
    }
    return value;
}

// UTF-16 big-endian units (as bytes) to UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf16(std::string& out, const std::vector<std::uint16_t>& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
}

// Decodes the run of "\x" or "\u" sequences that starts at s[i] == '\\'.
void DecodeHexRun(std::string_view s, std::size_t& i, std::string& out) {
    const char kind = s[i + 1];
    std::string utf8;
    std::vector<std::uint16_t> utf16;
    while (i + 1 < s.size() && s[i] == '\\') {
        const char letter = s[i + 1];
        i += 2;
        if (letter != kind) {
            continue;  // a sequence of another kind inside the run yields nothing
        }
        if (kind == 'x') {
            utf8.push_back(static_cast<char>(ReadHex(s, i, 2)));
        } else {
            utf16.push_back(static_cast<std::uint16_t>(ReadHex(s, i, 4)));
        }
    }
    if (kind == 'x') {
        out.append(utf8);
    } else {
        AppendUtf16(out, utf16);
    }
}

}  // namespace

bool ExtendedString::StartsWithEx(OptText text, OptText candidate, CompareOptions options) {
    if (!text || !candidate || candidate->size() > text->size()) {
        return false;
    }
    return SameText(text->substr(0, candidate->size()), *candidate, IgnoresCase(options));
}

bool ExtendedString::StartsWithEx(OptText text, std::span<const OptText> candidates, CompareOptions options) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const OptText& c) { return StartsWithEx(text, c, options); });
}

bool ExtendedString::EndsWithEx(OptText text, OptText candidate, CompareOptions options) {
    if (!text || !candidate || candidate->size() > text->size()) {
        return false;
    }
    return SameText(text->substr(text->size() - candidate->size()), *candidate, IgnoresCase(options));
}

bool ExtendedString::EndsWithEx(OptText text, std::span<const OptText> candidates, CompareOptions options) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const OptText& c) { return EndsWithEx(text, c, options); });
}

int ExtendedString::ReversedCompareToEx(OptText lhs, OptText rhs, int deltaIndex) {
    if (!lhs && !rhs) {
        return 0;
    }
    if (!lhs) {
        return -1;
    }
    if (!rhs) {
        return 1;
    }
    if (lhs->size() != rhs->size()) {
        return lhs->size() < rhs->size() ? -1 : 1;
    }
    const auto length = static_cast<std::int64_t>(lhs->size());
    if (deltaIndex >= length) {
        return 0;
    }
    if (deltaIndex < 0) {
        throw std::out_of_range("ReversedCompareToEx: negative deltaIndex");
    }
    for (std::int64_t i = length - 1 - deltaIndex; i >= 0; --i) {
        const auto a = static_cast<unsigned char>((*lhs)[static_cast<std::size_t>(i)]);
        const auto b = static_cast<unsigned char>((*rhs)[static_cast<std::size_t>(i)]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

int ExtendedString::GetEditDistanceEx(OptText s, OptText t) {
    const std::u32string a = CodePoints(s.value_or(std::string_view{}));
    const std::u32string b = CodePoints(t.value_or(std::string_view{}));
    if (a == b) {
        return 0;
    }
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string> ExtendedString::GetEscapeString(std::string_view s) {
    std::size_t i = s.find('"');
    if (i == std::string_view::npos) {
        return std::nullopt;
    }
    ++i;
    std::string text;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            return text;
        }
        if (c != '\\') {
            text.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) {
            text.push_back('\\');  // a backslash as the last character stays
            ++i;
            continue;
        }
        const char letter = s[i + 1];
        if (letter == 'x' || letter == 'u') {
            DecodeHexRun(s, i, text);
            continue;
        }
        const std::size_t pos = ESCAPE_SECOND_CHARACTER.find(letter);
        if (pos != std::string_view::npos) {
            text.push_back(ESCAPE_CHARACTER[pos]);
        } else {
            text.push_back('\\');
            text.push_back(letter);
        }
        i += 2;
    }
    return std::nullopt;
}

}  // namespace Engine::Framework
