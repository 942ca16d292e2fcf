// ContentName: the check every name read from content (archive entries,
// manifest archive names and dependencies, template references) passes
// before it is used to build a path or to look a file up.
//
// Thread rule: any thread; no state.
#pragma once

#include <string_view>

namespace rt {

// True for a relative name with '/' separators: not empty, no NUL, no
// backslash, not absolute ("/x" or a drive "C:"), no empty, "." or ".."
// segment, no control characters.
bool IsSafeContentName(std::string_view name);

}  // namespace rt
