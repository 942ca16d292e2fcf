// The response envelope of the game and version servers: CommonResponse
// (over BaseResponseData over ServerNetData, the empty disposable base).
//
// JSON members: "code" (0 success, -451 login not valid, other: error),
// "message", "bBuff" (the payload as JSON text). Members that are missing, or
// of another type, keep their defaults.
//
// Thread rule: plain values.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Engine::Framework::Net {

class ServerNetData {
public:
    virtual ~ServerNetData() = default;
    virtual void Dispose() {}
};

class BaseResponseData : public ServerNetData {};

class CommonResponse : public BaseResponseData {
public:
    static constexpr std::int64_t CODE_SUCCESS = 0;
    static constexpr std::int64_t CODE_OFFLINE =
        -451;  // the player's login is not (or no longer) valid

    std::int64_t Code = 0;
    std::string Message;
    std::string BBuff;

    // The response read from its JSON object (missing members keep defaults).
    static CommonResponse FromJson(const nlohmann::ordered_json& object);
    // "code", "message", "bBuff", in that order.
    nlohmann::ordered_json ToJson() const;
};

}  // namespace Engine::Framework::Net
