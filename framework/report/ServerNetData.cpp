/*
 * Converts the response envelope between its JSON object and its fields, checking each member by
 * itself, so a member of the wrong type costs only that member and not the whole response.
 */
#include "framework/report/ServerNetData.h"

namespace Engine::Framework::Net {

CommonResponse CommonResponse::FromJson(const nlohmann::ordered_json& object) {
    CommonResponse response;
    if (!object.is_object()) {
        return response;
    }
    // is_number_integer turns down 0.0 and "0" alike, so get is reached only with a real integer.
    if (const auto it = object.find("code"); it != object.end() && it->is_number_integer()) {
        response.Code = it->get<std::int64_t>();
    }
    if (const auto it = object.find("message"); it != object.end() && it->is_string()) {
        response.Message = it->get<std::string>();
    }
    if (const auto it = object.find("bBuff"); it != object.end() && it->is_string()) {
        response.BBuff = it->get<std::string>();
    }
    return response;
}

nlohmann::ordered_json CommonResponse::ToJson() const {
    nlohmann::ordered_json object;
    object["code"] = Code;
    object["message"] = Message;
    object["bBuff"] = BBuff;
    return object;
}

}  // namespace Engine::Framework::Net
