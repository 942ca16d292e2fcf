// ExtendedString: string helpers offered to the game code: prefix and suffix
// tests, joining, comparison from the end, edit distance and parsing of an
// escaped string literal.
//
// Strings are UTF-8. A null string is std::nullopt. Comparisons are ordinal
// (byte by byte); IgnoreCase folds ASCII letters only. Stateless; any thread.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine::Framework {

enum class CompareOptions : std::uint32_t {
    None = 0,
    IgnoreCase = 1,
    Ordinal = 0x40000000,
    OrdinalIgnoreCase = 0x10000000,
};

class ExtendedString {
public:
    using OptText = std::optional<std::string_view>;

    // The letters after a backslash and the characters they stand for, paired by position.
    static constexpr std::string_view ESCAPE_SECOND_CHARACTER{"\"'\\0abfnrtv", 11};
    static constexpr std::string_view ESCAPE_CHARACTER{"\"'\\\0\a\b\f\n\r\t\v", 11};

    static bool IsNullOrEmptyEx(OptText text) { return !text || text->empty(); }

    // False when either is null.
    static bool StartsWithEx(OptText text, OptText candidate, CompareOptions options = CompareOptions::None);
    // False for an empty list; true when any candidate passes.
    static bool StartsWithEx(OptText text, std::span<const OptText> candidates,
                             CompareOptions options = CompareOptions::None);
    static bool EndsWithEx(OptText text, OptText candidate, CompareOptions options = CompareOptions::None);
    static bool EndsWithEx(OptText text, std::span<const OptText> candidates,
                           CompareOptions options = CompareOptions::None);

    // The text forms of the non-null elements joined by separator; empty when
    // separator is null or no element is non-null. Elements may be
    // std::optional, pointers (null skipped) or anything fmt can format.
    template <typename Range>
    static std::string JoinEx(OptText separator, const Range& collection) {
        return JoinEx(separator, collection, [](const auto& e) { return TextOf(e); });
    }
    // The same, each element turned into text by processor (returning an
    // std::optional<std::string>; nullopt leaves the element out).
    template <typename Range, typename Processor>
    static std::string JoinEx(OptText separator, const Range& collection, Processor processor) {
        std::string joined;
        if (!separator) {
            return joined;
        }
        bool first = true;
        for (const auto& element : collection) {
            const std::optional<std::string> text = processor(element);
            if (!text) {
                continue;
            }
            if (!first) {
                joined.append(*separator);
            }
            joined.append(*text);
            first = false;
        }
        return joined;
    }

    // Compares from the end: both null 0, lhs null -1, rhs null 1; the
    // shorter is smaller; equal lengths L compare bytes L-1-deltaIndex down
    // to 0 (0 when deltaIndex >= L). Throws std::out_of_range for a negative
    // deltaIndex where positions would be read.
    static int ReversedCompareToEx(OptText lhs, OptText rhs, int deltaIndex);

    // Levenshtein distance over code points; null counts as empty.
    static int GetEditDistanceEx(OptText s, OptText t);

    // The first double-quoted literal of s with its escapes resolved, or
    // nullopt when it has no closing quote. "\x" runs decode as UTF-8 bytes,
    // "\u" runs as UTF-16 (big-endian units). Throws std::invalid_argument
    // for a hexadecimal run that is cut short or holds a non-hex digit.
    static std::optional<std::string> GetEscapeString(std::string_view s);

private:
    template <typename T>
    static std::optional<std::string> TextOf(const T& element) {
        if constexpr (std::is_pointer_v<T>) {
            return element == nullptr ? std::nullopt : TextOf(*element);
        } else if constexpr (requires { element.has_value(); *element; }) {
            return element.has_value() ? TextOf(*element) : std::nullopt;
        } else if constexpr (std::is_same_v<T, bool>) {
            return std::string(element ? "True" : "False");
        } else {
            return fmt::format("{}", element);
        }
    }
};

}  // namespace Engine::Framework
