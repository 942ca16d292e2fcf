/*
 * Supplies the one random generator, built on first use, that every shuffle draws from.
 */
#include "framework/util/ListEx.h"

#include <chrono>

namespace Engine::Framework {

std::mt19937& ListEx::random() {
    static std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

}  // namespace Engine::Framework
