#include "runtime/assets/ContentJson.h"

#include "base/JsonParse.h"

namespace rt {

static_assert(kMaxContentJsonDepth <= kMaxJsonDepth);

Result<nlohmann::json> ParseContentJson(std::string_view text) {
    std::string error;
    std::optional<nlohmann::json> value = ParseJson(text, error, kMaxContentJsonDepth);
    if (value) {
        return std::move(*value);
    }
    // The asset system's log lines name what was refused.
    if (error.starts_with("nested")) {
        return Status::Invalid("JSON " + error);
    }
    return Status::Corrupt("not valid JSON: " + error);
}

Result<nlohmann::json> ParseContentJson(std::span<const std::uint8_t> bytes) {
    return ParseContentJson(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace rt
