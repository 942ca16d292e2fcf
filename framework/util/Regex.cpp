// Compiles a pattern once in the constructor and runs it through PCRE2's 8-bit API. IsMatch and
// Matches both go through FirstMatch, which copies its results out of PCRE2's match data, while
// Replace hands the whole substitution to PCRE2. Failures reported by PCRE2 become exceptions
// carrying its message, except "no match", which is a normal result. The width must be defined
// before pcre2.h is included, because it selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "framework/util/Regex.h"

#include <pcre2.h>

#include <stdexcept>

namespace Engine::Framework {

namespace {

std::string ErrorMessage(int code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof(buffer));
    return reinterpret_cast<const char*>(buffer);
}

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

PCRE2_SPTR Units(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

}  // namespace

void Regex::CodeFree::operator()(pcre2_real_code_8* code) const { pcre2_code_free(code); }

Regex::Regex(std::string_view pattern, std::uint32_t options) : m_pattern(pattern) {
    // With PCRE2_UTF, malformed UTF-8 is an error: in the pattern it throws here, in a subject it
    // makes FirstMatch or Replace throw std::runtime_error.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if ((options & IgnoreCase) != 0) {
        flags |= PCRE2_CASELESS;
    }
    if ((options & Singleline) != 0) {
        flags |= PCRE2_DOTALL;
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code.reset(pcre2_compile(Units(pattern), pattern.size(), flags, &error, &offset, nullptr));
    if (!m_code) {
        throw std::invalid_argument("bad regular expression at " + std::to_string(offset) + ": " +
                                    ErrorMessage(error));
    }
}

std::optional<Regex::Match> Regex::FirstMatch(std::string_view subject, std::size_t start) const {
    MatchData data(pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
    if (!data) {
        throw std::bad_alloc();
    }
    // The whole subject is passed with an offset, not a cut-off tail, so lookbehind and "^" still
    // see the text before start.
    const int rc = pcre2_match(m_code.get(), Units(subject), subject.size(), start, 0, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
        return std::nullopt;
    }
    if (rc < 0) {
        throw std::runtime_error("regular expression match failed: " + ErrorMessage(rc));
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    Match match;
    match.index = ovector[0];
    // With \K the reported start may lie after the end; treat as empty.
    match.length = ovector[1] >= ovector[0] ? ovector[1] - ovector[0] : 0;
    match.value = std::string(subject.substr(match.index, match.length));
    // Offsets come in pairs: group g spans ovector[2g] up to ovector[2g + 1]. Unset groups still
    // get an entry, so groups[g] keeps matching the pattern's numbering.
    for (std::uint32_t g = 0; g < pairs; ++g) {
        if (ovector[2 * g] == PCRE2_UNSET || ovector[2 * g + 1] < ovector[2 * g]) {
            match.groups.emplace_back(std::nullopt);
        } else {
            match.groups.emplace_back(std::string(subject.substr(ovector[2 * g], ovector[2 * g + 1] - ovector[2 * g])));
        }
    }
    return match;
}

bool Regex::IsMatch(std::string_view subject) const { return FirstMatch(subject).has_value(); }

std::vector<Regex::Match> Regex::Matches(std::string_view subject) const {
    std::vector<Match> all;
    std::size_t start = 0;
    // The end position itself is tried too, since an empty match can lie there: "a*" on "baa"
    // yields "" at 0, "aa" at 1 and "" at 3.
    while (start <= subject.size()) {
        std::optional<Match> match = FirstMatch(subject, start);
        if (!match) {
            break;
        }
        std::size_t next = match->index + match->length;
        // An empty match would otherwise be found again at the same place forever. Continuation
        // bytes have the top bits 10, so after an empty match before a two-byte character next
        // moves by 2.
        if (match->length == 0) {
            // Step over one whole UTF-8 character after an empty match.
            next = match->index + 1;
            while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) {
                ++next;
            }
        }
        all.push_back(std::move(*match));
        start = next;
    }
    return all;
}

std::string Regex::Replace(std::string_view subject, std::string_view replacement) const {
    std::string out(subject.size() + 64, '\0');
    // The first pass guesses the size. If it is too small, the overflow flag makes PCRE2 report
    // the needed length, terminating zero included, and the second pass uses it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(m_code.get(), Units(subject), subject.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr,
                                        nullptr, Units(replacement), replacement.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc == PCRE2_ERROR_NOMEMORY) {
            out.resize(length);  // the length it needs
            continue;
        }
        if (rc < 0) {
            throw std::runtime_error("regular expression replace failed: " + ErrorMessage(rc));
        }
        // On success length excludes the terminating zero, so this trims the spare room.
        out.resize(length);
        return out;
    }
    throw std::runtime_error("regular expression replace failed");
}

}  // namespace Engine::Framework
