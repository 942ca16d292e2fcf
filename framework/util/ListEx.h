// ListEx: in-place shuffling with one shared, time-seeded generator.
//
// Thread rule: main thread only (the generator is shared without a lock).
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace Engine::Framework {

class ListEx {
public:
    // Fisher-Yates from the end. Lists of fewer than 3 elements stay as
    // they are (two elements are never swapped).
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        if (list.size() < 3) {
            return;
        }
        std::mt19937& rng = random();
        for (std::size_t n = list.size() - 1; n >= 1; --n) {
            std::uniform_int_distribution<std::size_t> pick(0, n);
            const std::size_t k = pick(rng);
            using std::swap;
            swap(list[k], list[n]);
        }
    }

    // The shared generator, seeded from the clock on first use.
    static std::mt19937& random();
};

}  // namespace Engine::Framework
