#include "framework/platform/RandomIds.h"

#include "base/Digest.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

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
    std::vector<std::uint8_t> random(bytes);
    for (std::uint8_t& byte : random) {
        byte = static_cast<std::uint8_t>(Range(0, 255));
    }
    return rt::HexLower(random);
}

}  // namespace Engine::Framework
