// Color: red, green, blue and alpha as floats from 0 to 1.
//
// Value type.
#pragma once

namespace rt {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float rIn, float gIn, float bIn, float aIn = 1.0f)
        : r(rIn), g(gIn), b(bIn), a(aIn) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    constexpr bool operator==(const Color& o) const = default;
};

}  // namespace rt
