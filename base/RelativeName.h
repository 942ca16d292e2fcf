// RelativeName: the one check that a name read from outside (an archive
// entry, a line of a file list, a manifest key) stays inside the folder it is
// joined to, and the one lexical "inside the folder" test for paths already
// resolved.
//
// Every format refuses: the empty name, a leading '/', NUL, a ".." segment,
// and a segment longer than a file name may be (255 bytes) or a whole name
// longer than a path may be. The rules add what each format needs on top:
// its own separator characters, a colon, control characters, second
// spellings of one name ("a//b", "./a"), or backslashes as separators (zip
// entries written on Windows).
//
// Thread rule: pure functions, any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace rt {

struct RelativeNameRules {
    // true: '\' separates segments like '/' (a leading one refuses the name);
    // false: any '\' refuses the name.
    bool backslashSeparates = false;
    // Refuse empty and "." segments (a trailing '/', "a//b", "./a"): one
    // name, one spelling. When false only ".." refuses.
    bool plainSegmentsOnly = true;
    // Refuse the characters below 0x20 and 0x7f.
    bool refuseControl = true;
    // Refuse a name starting "<letter>:" (a drive on Windows).
    bool refuseDriveLetter = true;
    // Refuse ':' anywhere.
    bool refuseColon = false;
    // Characters the format uses itself (a list's field separator, line ends).
    std::string_view alsoRefused = {};
};

inline constexpr std::size_t kMaxNameSegment = 255;
inline constexpr std::size_t kMaxRelativeName = 4095;

[[nodiscard]] bool IsSafeRelativeName(std::string_view name, const RelativeNameRules& rules = {});

// True when `path` is `folder` or lies below it, comparing components
// (a trailing separator of `folder` is ignored). Both paths must already be
// resolved the same way (e.g. weakly_canonical); nothing is read from disk.
[[nodiscard]] bool IsInsideFolder(const std::filesystem::path& path,
                                  const std::filesystem::path& folder);

}  // namespace rt
