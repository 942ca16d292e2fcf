// Regex: a compiled PCRE2 regular expression over UTF-8 text, with Unicode
// character classes (\d, \w, \s match as the game's text markup expects).
//
// Thread rule: a compiled expression is immutable and may be used from any
// thread at once; each call makes its own match state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace Engine::Framework {

class Regex {
public:
    enum Options : std::uint32_t {
        None = 0,
        IgnoreCase = 1,
        Singleline = 2,  // "." also matches a line feed
    };

    struct Match {
        std::size_t index = 0;   // byte offset of the match
        std::size_t length = 0;  // bytes
        std::string value;
        // Group 0 is the whole match; nullopt for a group that did not take part.
        std::vector<std::optional<std::string>> groups;
    };

    // Throws std::invalid_argument with PCRE2's message for a bad pattern.
    explicit Regex(std::string_view pattern, std::uint32_t options = None);

    bool IsMatch(std::string_view subject) const;
    // The first match starting at or after byte `start`.
    std::optional<Match> FirstMatch(std::string_view subject, std::size_t start = 0) const;
    // All non-overlapping matches, left to right.
    std::vector<Match> Matches(std::string_view subject) const;
    // Every match replaced; "$1" / "${name}" in replacement name groups.
    std::string Replace(std::string_view subject, std::string_view replacement) const;

    const std::string& pattern() const { return m_pattern; }

private:
    struct CodeFree {
        void operator()(pcre2_real_code_8* code) const;
    };
    std::string m_pattern;
    std::unique_ptr<pcre2_real_code_8, CodeFree> m_code;
};

}  // namespace Engine::Framework
