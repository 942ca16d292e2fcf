#include "runtime/assets/ContentJson.h"

#include <algorithm>

namespace rt {
namespace {

// The deepest bracket nesting outside strings; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::optional<nlohmann::json> ParseContentJson(std::string_view text, std::string& error) {
    if (NestingDepth(text, kMaxContentJsonDepth) > kMaxContentJsonDepth) {
        error = "JSON nested deeper than " + std::to_string(kMaxContentJsonDepth) + " levels";
        return std::nullopt;
    }
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    return value;
}

}  // namespace rt
