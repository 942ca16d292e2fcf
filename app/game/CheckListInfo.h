// CheckListInfo: the list format shared by the shipped check list and the
// game module's library list, a JSON object with one member "checkList",
// an array of strings.
//
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CheckListInfo {
    std::vector<std::string> checkList;

    // The entries in order (non-string entries are skipped), or nullopt with
    // the reason in `error` when the text is not JSON (or nested too deep),
    // not an object, or lacks the "checkList" array.
    static std::optional<CheckListInfo> Parse(std::string_view text, std::string& error);
};
