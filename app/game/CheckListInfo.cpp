#include "app/game/CheckListInfo.h"

#include "base/JsonParse.h"

std::optional<CheckListInfo> CheckListInfo::Parse(std::string_view text, std::string& error) {
    const std::optional<nlohmann::json> info = rt::ParseJson(text, error);
    if (!info) {
        return std::nullopt;
    }
    if (!info->is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    const auto list = info->find("checkList");
    if (list == info->end() || !list->is_array()) {
        error = "no \"checkList\" array";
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
