// RandomIds: random identifiers (install ids, activate ids, fallback device
// ids) from a generator seeded from the operating system's entropy source,
// so two installations, or two runs, do not draw the same sequence.
//
// Thread rule: any thread (each thread has its own generator).
#pragma once

#include <cstddef>
#include <string>

namespace Engine::Framework {

class RandomIds {
public:
    // Uniform in [minInclusive, maxInclusive].
    static int Range(int minInclusive, int maxInclusive);
    // The decimal text of Range(10000000, 99999998): the install and activate ids.
    static std::string EightDigitId();
    // `bytes` random bytes as lower-case hex.
    static std::string Hex(std::size_t bytes);
};

}  // namespace Engine::Framework
