// JsonParse: the one reader of JSON (and CBOR) text that comes from outside
// the process: server replies and envelopes, version and repair records,
// event bodies, data tables, templates, files handed to the tools.
//
// Every reader refuses a document nested deeper than kMaxJsonDepth arrays
// and objects, while it reads and before anything recurses over the value:
// printing, comparing and converting a parsed value recurse once per level,
// so a few hundred kilobytes of "[[[[..." would otherwise overflow the stack.
// The limit is far above what any of the game's documents use.
//
// Failures never raise: the readers return nullopt (or false) and put a
// one-line reason into `error` (the parser's position for a syntax error).
//
// Thread rule: stateless; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rt {

// The deepest nesting of arrays and objects any reader accepts; the top-level
// array or object is level 1.
inline constexpr int kMaxJsonDepth = 128;

// The JSON value of `text`; nullopt with a reason when it is not JSON or too
// deep. A reader whose own walk over the value costs more stack per level
// (the asset templates) asks for a lower maxDepth. REQUIRES: maxDepth <= kMaxJsonDepth.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string& error,
                                        int maxDepth = kMaxJsonDepth);
// The same, keeping the members of every object in document order.
std::optional<nlohmann::ordered_json> ParseOrderedJson(std::string_view text, std::string& error);
// True when ParseJson would accept `text`, without building the value.
bool CheckJson(std::string_view text, std::string& error);
// The value of one complete CBOR item (RFC 8949) in `bytes`, under the same
// depth limit; nothing may follow the item. Tags are refused.
std::optional<nlohmann::json> ParseCbor(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace rt
