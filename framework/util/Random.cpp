#include "framework/util/Random.h"

#include <cmath>

#include "framework/util/Maths.h"

namespace Engine::Framework {
namespace {

// The largest float strictly below `bound` (bound finite and above the lowest float).
float Below(float bound) {
    return std::nextafter(bound, -INFINITY);
}
double Below(double bound) {
    return std::nextafter(bound, -INFINITY);
}

}  // namespace

std::uint64_t Random::Step() {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed;
}

int Random::RandInt() {
    return Next();
}

int Random::RandInt(int high) {
    if (high <= 0) {
        return 0;
    }
    return Next() % high;
}

int Random::RandInt(int low, int high) {
    if (low >= high) {
        return low;
    }
    const std::int64_t range = std::int64_t{high} - low;  // 1 .. 2^32 - 1, no overflow
    return static_cast<int>(low + Next() % range);
}

float Random::RandFloat() {
    // r * 2^-31 is exact in double; its rounding to float reaches 1 for the
    // top 64 values of r, which are kept just below 1 instead.
    const float unit = static_cast<float>(Next() * kUnit);
    return unit < 1.0f ? unit : Below(1.0f);
}

double Random::RandDouble() {
    return Next() * kUnit;
}

float Random::RandFloat(float high) {
    if (!(high > 0.0f)) {
        return 0.0f;
    }
    const float value = RandFloat() * high;
    return value < high ? value : Below(high);
}

double Random::RandDouble(double high) {
    if (!(high > 0.0)) {
        return 0.0;
    }
    const double value = RandDouble() * high;
    return value < high ? value : Below(high);
}

float Random::RandFloat(float low, float high) {
    if (!(low < high)) {
        return low;
    }
    // In double, so that a range wider than the float range cannot overflow.
    const double unit = RandFloat();
    const float value = static_cast<float>(low + (static_cast<double>(high) - low) * unit);
    return value < high ? value : Below(high);
}

double Random::RandDouble(double low, double high) {
    if (!(low < high)) {
        return low;
    }
    const double value = low + (high - low) * RandDouble();
    return value < high ? value : Below(high);
}

bool Random::RandBool() {
    return ((Step() >> 32) & 1u) != 0;
}

std::uint8_t Random::RandByte() {
    return static_cast<std::uint8_t>((Step() >> 32) & 0xFFu);
}

double Random::RandDoublePI() {
    return Next() * kUnit * Maths::DoublePI;
}

int Random::Dice(int sides) {
    if (sides <= 0) {
        return 1;
    }
    return Next() % sides + 1;
}

std::int64_t Random::Dice(int sides, int count) {
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += Dice(sides);
    }
    return sum;
}

bool Random::Chance(float probability) {
    return RandFloat() < probability;
}

}  // namespace Engine::Framework
