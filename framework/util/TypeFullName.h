// TypeFullName<T>(): the registered full name of a type, for log texts.
//
// A class that declares RT_TYPE_NAME (or any static StaticTypeName()) gives
// that name; the arithmetic types, strings and the runtime's value types have
// fixed names below; any other type registers one with
// VESK_TYPE_FULL_NAME(Type, "Full.Name") at namespace scope. Compiler type
// names are never used, so the texts are the same with every compiler.
//
// Thread rule: pure, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/Color.h"
#include "runtime/Quaternion.h"
#include "runtime/Vector2.h"
#include "runtime/Vector3.h"
#include "runtime/Vector4.h"

namespace Engine::Framework {

template <typename T>
struct TypeFullNameOf;  // specialise (VESK_TYPE_FULL_NAME) for types without StaticTypeName

template <typename T>
concept HasStaticTypeName = requires {
    { T::StaticTypeName() } -> std::convertible_to<std::string_view>;
};

template <typename T>
constexpr std::string_view TypeFullName() {
    if constexpr (HasStaticTypeName<T>) {
        return T::StaticTypeName();
    } else {
        return TypeFullNameOf<T>::value;
    }
}

#define VESK_TYPE_FULL_NAME(Type, fullName)                 \
    template <>                                             \
    struct Engine::Framework::TypeFullNameOf<Type> {        \
        static constexpr std::string_view value = fullName; \
    }

}  // namespace Engine::Framework

VESK_TYPE_FULL_NAME(bool, "System.Boolean");
VESK_TYPE_FULL_NAME(std::uint8_t, "System.Byte");
VESK_TYPE_FULL_NAME(std::int16_t, "System.Int16");
VESK_TYPE_FULL_NAME(std::uint16_t, "System.UInt16");
VESK_TYPE_FULL_NAME(std::int32_t, "System.Int32");
VESK_TYPE_FULL_NAME(std::uint32_t, "System.UInt32");
VESK_TYPE_FULL_NAME(std::int64_t, "System.Int64");
VESK_TYPE_FULL_NAME(std::uint64_t, "System.UInt64");
VESK_TYPE_FULL_NAME(float, "System.Single");
VESK_TYPE_FULL_NAME(double, "System.Double");
VESK_TYPE_FULL_NAME(std::string, "System.String");
VESK_TYPE_FULL_NAME(rt::Vector2, "rt.Vector2");
VESK_TYPE_FULL_NAME(rt::Vector3, "rt.Vector3");
VESK_TYPE_FULL_NAME(rt::Vector4, "rt.Vector4");
VESK_TYPE_FULL_NAME(rt::Quaternion, "rt.Quaternion");
VESK_TYPE_FULL_NAME(rt::Color, "rt.Color");
