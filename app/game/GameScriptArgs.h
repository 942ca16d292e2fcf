// The argument readers and result makers every binding area of the
// scripting host shares: a wrong type or one too many held is a Lua error in
// the calling code (the host turns the exception into one).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "runtime/ScriptVm.h"

namespace game_script {

using rt::ScriptValue;
using rt::ScriptValues;

// Argument readers: a wrong type is a Lua error in the calling code.
inline const ScriptValue& At(const ScriptValues& args, std::size_t i) {
    static const ScriptValue kNil;
    return i < args.size() ? args[i] : kNil;
}
inline bool IsNil(const ScriptValues& args, std::size_t i) {
    return std::holds_alternative<std::monostate>(At(args, i));
}
[[noreturn]] inline void Wrong(std::size_t i, const char* wanted) {
    throw std::invalid_argument("argument " + std::to_string(i + 1) + ": " + wanted + " expected");
}
inline std::string Text(const ScriptValues& args, std::size_t i) {
    if (const auto* text = std::get_if<std::string>(&At(args, i))) {
        return *text;
    }
    Wrong(i, "a text");
}
inline double Number(const ScriptValues& args, std::size_t i) {
    if (const auto* integer = std::get_if<std::int64_t>(&At(args, i))) {
        return static_cast<double>(*integer);
    }
    if (const auto* number = std::get_if<double>(&At(args, i))) {
        return *number;
    }
    Wrong(i, "a number");
}
inline std::int64_t Integer(const ScriptValues& args, std::size_t i) {
    if (const auto* integer = std::get_if<std::int64_t>(&At(args, i))) {
        return *integer;
    }
    Wrong(i, "an integer");
}
inline int Int32(const ScriptValues& args, std::size_t i) {
    const std::int64_t value = Integer(args, i);
    if (value < INT32_MIN || value > INT32_MAX) {
        Wrong(i, "a 32-bit integer");
    }
    return static_cast<int>(value);
}
inline bool Flag(const ScriptValues& args, std::size_t i) {
    if (const auto* flag = std::get_if<bool>(&At(args, i))) {
        return *flag;
    }
    Wrong(i, "a boolean");
}
inline std::shared_ptr<rt::ScriptFunction> Function(const ScriptValues& args, std::size_t i) {
    if (const auto* function = std::get_if<std::shared_ptr<rt::ScriptFunction>>(&At(args, i))) {
        return *function;
    }
    Wrong(i, "a function");
}
inline nlohmann::json Table(const ScriptValues& args, std::size_t i) {
    if (const auto* table = std::get_if<nlohmann::json>(&At(args, i))) {
        return *table;
    }
    if (IsNil(args, i)) {
        return nlohmann::json::object();
    }
    Wrong(i, "a table");
}

inline ScriptValues None() {
    return {};
}
inline ScriptValues One(ScriptValue value) {
    ScriptValues values;
    values.push_back(std::move(value));
    return values;
}

// What the code holds outside the script heap is bounded by count: one more
// beyond `limit` is a Lua error in the calling code.
inline void RefuseBeyond(std::size_t held, std::size_t limit, const char* what) {
    if (held >= limit) {
        throw std::length_error("at most " + std::to_string(limit) + " " + what +
                                " may be held at once; let one go first");
    }
}

}  // namespace game_script
