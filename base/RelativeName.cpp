/*
 * Checks names by their text alone: first the whole name and its characters, then each segment
 * between separators. IsInsideFolder compares resolved paths component by component.
 */
#include "base/RelativeName.h"

#include <cctype>

namespace rt {
namespace {

bool IsSeparator(char c, const RelativeNameRules& rules) {
    return c == '/' || (rules.backslashSeparates && c == '\\');
}

bool HasRefusedCharacter(std::string_view name, const RelativeNameRules& rules) {
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // A backslash that does not separate is refused outright, as it would be a separator on
        // Windows.
        if (c == '\0' || (c == '\\' && !rules.backslashSeparates) ||
            (rules.refuseControl && (u < 0x20 || u == 0x7f)) || (rules.refuseColon && c == ':') ||
            rules.alsoRefused.find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool IsRefusedSegment(std::string_view segment, const RelativeNameRules& rules) {
    if (segment == ".." || segment.size() > kMaxNameSegment) {
        return true;
    }
    return rules.plainSegmentsOnly && (segment.empty() || segment == ".");
}

}  // namespace

bool IsSafeRelativeName(std::string_view name, const RelativeNameRules& rules) {
    if (name.empty() || name.size() > kMaxRelativeName || IsSeparator(name.front(), rules) ||
        HasRefusedCharacter(name, rules)) {
        return false;
    }
    // Catches "C:x" even when refuseColon is off.
    if (rules.refuseDriveLetter && name.size() >= 2 && name[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end], rules)) {
            ++end;
        }
        // The pieces include empty ones: "a//b" yields "a", then "", which plainSegmentsOnly
        // refuses. After a trailing '/', start equals the size and substr gives an empty segment.
        if (IsRefusedSegment(name.substr(start, end - start), rules)) {
            return false;
        }
        if (end == name.size()) {
            return true;
        }
        start = end + 1;
    }
}

bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    // Whole components are compared, so "/srv/ab" is not inside "/srv/a".
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue;  // trailing separator
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

}  // namespace rt
