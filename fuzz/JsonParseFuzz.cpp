// Feeds arbitrary bytes to the readers of outside JSON and CBOR. Each must
// fail cleanly or return a value nested no deeper than the limit, the
// accepting check must agree with the parser, and a parsed value must
// survive what callers do with it (print, re-read, compare) without
// recursing past the limit.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/JsonParse.h"

namespace {

template <typename Json>
int Depth(const Json& value) {
    int deepest = 0;
    if (value.is_array() || value.is_object()) {
        for (const auto& element : value) {
            const int depth = Depth(element);
            deepest = depth > deepest ? depth : deepest;
        }
        return deepest + 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto value = rt::ParseJson(text, error);
    const auto ordered = rt::ParseOrderedJson(text, error);
    if (value.has_value() != rt::CheckJson(text, error) ||
        value.has_value() != ordered.has_value()) {
        __builtin_trap();
    }
    if (value) {
        if (Depth(*value) > rt::kMaxJsonDepth) {
            __builtin_trap();
        }
        const auto again = rt::ParseJson(value->dump(), error);
        if (!again || *again != *value) {
            __builtin_trap();
        }
        (void)ordered->dump(2);
    }
    const auto cbor = rt::ParseCbor(std::span<const std::uint8_t>(data, size), error);
    if (cbor && Depth(*cbor) > rt::kMaxJsonDepth) {
        __builtin_trap();
    }
    return 0;
}
