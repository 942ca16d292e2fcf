// StepUntil: runs frames (zero frame time on the manual clock, so no
// time-out or timer moves) until a condition holds, for work that completes
// on another thread (transfers on loopback). It gives up after a generous
// real-time bound so a broken test fails instead of hanging; the bound is a
// guard, never the thing a test checks.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "runtime/Engine.h"

namespace vesk::test {

inline bool StepUntil(const std::function<bool()>& condition,
                      std::chrono::seconds guard = std::chrono::seconds(60)) {
    const auto giveUp = std::chrono::steady_clock::now() + guard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        rt::Engine::Get().loop().Step(std::chrono::microseconds(0));
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the transfer thread run
    }
    return true;
}

}  // namespace vesk::test
