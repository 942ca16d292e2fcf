// ContentJson: the JSON parse of the asset system (templates, scenes, the
// dependency manifest), rt::ParseJson with the asset system's own depth
// limit. Content may come from downloaded archives, so the text is refused
// when it nests deeper than kMaxContentJsonDepth, while it is read: nothing
// downstream recurses over unbounded input.
//
// Thread rule: any thread; no state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/Status.h"

namespace rt {

inline constexpr int kMaxContentJsonDepth = 96;

// The parsed value; a Corrupt failure for a syntax error, Invalid for text
// nested too deep. Never throws.
Result<nlohmann::json> ParseContentJson(std::string_view text);
// The same for an entry's bytes (UTF-8 text).
Result<nlohmann::json> ParseContentJson(std::span<const std::uint8_t> bytes);

}  // namespace rt
