/*
 * Turns a JSON text into a list of strings, giving nullopt unless it is an object with a checkList
 * array; entries of other types are skipped, and an empty array still succeeds.
 */
#include "app/CheckListInfo.h"

#include <nlohmann/json.hpp>

std::optional<CheckListInfo> CheckListInfo::Parse(std::string_view text) {
    const nlohmann::json info = nlohmann::json::parse(text, nullptr, false);
    if (info.is_discarded() || !info.is_object()) {
        return std::nullopt;
    }
    const auto list = info.find("checkList");
    if (list == info.end() || !list->is_array()) {
        return std::nullopt;
    }
    CheckListInfo result;
    for (const auto& entry : *list) {
        if (entry.is_string()) {
            result.checkList.push_back(entry.get<std::string>());
        }
    }
    return result;
}
