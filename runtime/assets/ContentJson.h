// ContentJson: the one JSON parse of the asset system (templates, scenes,
// the dependency manifest). Content may come from downloaded archives, so
// the text is refused when it nests deeper than kMaxContentJsonDepth, before
// it is parsed: nothing downstream recurses over unbounded input.
//
// Thread rule: any thread; no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rt {

inline constexpr int kMaxContentJsonDepth = 96;

// The parsed value, or none with `error` set (syntax, depth). Never throws.
std::optional<nlohmann::json> ParseContentJson(std::string_view text, std::string& error);

}  // namespace rt
