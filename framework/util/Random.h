// Random: a seedable pseudo-random generator whose sequence is the same on
// every platform for the same seed (game replays and shared levels rely on
// it). One step: state := state * 6364136223846793005 + 1442695040888963407
// (wrapping 64-bit, the MMIX constants); r := the upper 32 bits of the new
// state with the sign bit cleared (0 .. MaxValue). Every drawing operation
// takes exactly one step; those that return early take none.
//
// Unit values r * 2^-31 lie in [0, 1); the float forms keep every result
// below its upper bound even where rounding to float would reach it. Ranges
// are computed in 64 bits, so no argument pair overflows.
//
// Thread rule: not synchronised; one thread steps an instance at a time.
#pragma once

#include <cstdint>

namespace Engine::Framework {

class Random {
public:
    static constexpr int MaxValue = 2147483647;

    explicit Random(std::uint64_t seed = 0) : seed(seed) {}
    std::uint64_t Seed() const { return seed; }
    void Seed(std::uint64_t value) { seed = value; }

    int RandInt();
    // 0 without drawing when high <= 0; else r mod high.
    int RandInt(int high);
    // low without drawing when low >= high; else low + r mod (high - low).
    int RandInt(int low, int high);

    float RandFloat();
    double RandDouble();
    // 0 without drawing unless high > 0; else in [0, high).
    float RandFloat(float high);
    double RandDouble(double high);
    // low without drawing unless low < high; else in [low, high).
    float RandFloat(float low, float high);
    double RandDouble(double low, double high);

    // Bit 32 of the new state.
    bool RandBool();
    // Bits 32 to 39 of the new state.
    std::uint8_t RandByte();
    // In [0, 2 pi) with the framework's DoublePI.
    double RandDoublePI();
    // 1 without drawing when sides <= 0; else 1 .. sides.
    int Dice(int sides);
    // The sum of `count` single throws (0 for count <= 0).
    std::int64_t Dice(int sides, int count);
    // True with the given probability: a float unit value below it.
    bool Chance(float probability);

private:
    static constexpr double kUnit = 1.0 / 2147483648.0;  // 2^-31

    // One step; returns the new state.
    std::uint64_t Step();
    int Next() { return static_cast<int>((Step() >> 32) & 0x7FFFFFFFu); }

    std::uint64_t seed;
};

}  // namespace Engine::Framework
