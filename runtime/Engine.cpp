/*
 * Holds the one Engine in a function-local static, which C++ initialises once even under
 * concurrent first calls.
 */
#include "runtime/Engine.h"

#include "base/NoDestructor.h"

namespace rt {

Engine& Engine::Get() {
    static NoDestructor<Engine> engine;
    return *engine;
}

}  // namespace rt
