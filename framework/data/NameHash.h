// NameHash: the 32-bit name hash stored in package index files and resource
// mapping files. It must never change: files written by earlier builds key
// their names by it.
//
// The hash runs over the name's UTF-16 code units c[0..n-1] in wrapping
// 32-bit arithmetic: h1 = h2 = 5381; for i = 0, 2, 4, ...: stop at an absent
// or zero c[i], else h1 = (h1 * 33) ^ c[i]; stop at an absent or zero c[i+1],
// else h2 = (h2 * 33) ^ c[i+1]; the hash is h1 + h2 * 1566083941.
// Names are held as UTF-8; they are decoded to UTF-16 on the fly. A byte
// sequence that is no character (a stray or truncated byte, an overlong form,
// an encoded surrogate) counts as U+FFFD, so "a\xC0\x80b" is not cut short
// at a zero it only spells. Stateless; any thread; allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Engine::Framework {

// Hasher for string-keyed tables looked up by std::string_view without a
// temporary string (with std::equal_to<>).
struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

class NameHash {
public:
    [[nodiscard]] static std::int32_t Of(std::string_view utf8Name);
    // False when the name holds a sequence that decodes as U+FFFD without
    // being U+FFFD (tools refuse such names rather than store them).
    [[nodiscard]] static bool IsValidUtf8(std::string_view utf8Name);
    // Number of UTF-16 code units of the UTF-8 name (the index file's
    // character count).
    [[nodiscard]] static std::size_t Utf16Length(std::string_view utf8Name);
};

}  // namespace Engine::Framework
