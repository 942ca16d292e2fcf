#include "framework/platform/RandomIds.h"

#include <array>
#include <random>

namespace Engine::Framework {
namespace {

std::mt19937_64& Generator() {
    thread_local std::mt19937_64 generator = [] {
        std::random_device entropy;
        std::array<std::uint32_t, 8> words{};
        for (auto& word : words) {
            word = entropy();
        }
        std::seed_seq seed(words.begin(), words.end());
        return std::mt19937_64(seed);
    }();
    return generator;
}

}  // namespace

int RandomIds::Range(int minInclusive, int maxInclusive) {
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(Generator());
}

std::string RandomIds::EightDigitId() {
    return std::to_string(Range(10000000, 99999998));
}

std::string RandomIds::Hex(std::size_t bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int value = Range(0, 255);
        hex.push_back(kHex[value >> 4]);
        hex.push_back(kHex[value & 0x0F]);
    }
    return hex;
}

}  // namespace Engine::Framework
