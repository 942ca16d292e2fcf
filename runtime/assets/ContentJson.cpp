#include "runtime/assets/ContentJson.h"

#include "base/JsonParse.h"

namespace rt {

static_assert(kMaxContentJsonDepth <= kMaxJsonDepth);

std::optional<nlohmann::json> ParseContentJson(std::string_view text, std::string& error) {
    std::optional<nlohmann::json> value = ParseJson(text, error, kMaxContentJsonDepth);
    if (!value) {
        // The asset system's log lines name what was refused.
        error = (error.starts_with("nested") ? "JSON " : "not valid JSON: ") + error;
    }
    return value;
}

std::optional<nlohmann::json> ParseContentJson(std::span<const std::uint8_t> bytes,
                                               std::string& error) {
    return ParseContentJson(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

}  // namespace rt
