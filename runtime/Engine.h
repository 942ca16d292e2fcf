// Engine: the process-wide runtime that stands in for the game engine. It
// owns the clock, the console, the application settings, the world of scene
// objects, the main loop and the asset-archive system. Created on first use and never destroyed
// (the orderly end is MainLoop::Quit, which takes every scene object down, stops the routines and
// joins the thread pool).
#pragma once

#include "runtime/Application.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/MainLoop.h"
#include "runtime/RoutineRunner.h"
#include "runtime/ThreadPool.h"
#include "runtime/World.h"
#include "runtime/assets/AssetSystem.h"

namespace rt {

class Engine {
public:
    static Engine& Get();

    Clock& clock() { return m_clock; }
    Console& console() { return m_console; }
    Application& application() { return m_application; }
    World& world() { return m_world; }
    MainLoop& loop() { return m_loop; }
    RoutineRunner& routines() { return m_routines; }
    ThreadPool& threadPool() { return m_threadPool; }
    AssetSystem& assets() { return m_assets; }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

private:
    template <typename T>
    friend class NoDestructor;
    Engine() = default;
    ~Engine() = default;

    Clock m_clock;
    Console m_console;
    Application m_application;
    World m_world;
    MainLoop m_loop;
    RoutineRunner m_routines;
    ThreadPool m_threadPool;
    AssetSystem m_assets;
};

// Short forms for the common reads.
namespace Time {
inline float deltaTime() {
    return Engine::Get().clock().CurrentDeltaTime();
}
inline float fixedDeltaTime() {
    return Engine::Get().clock().FixedDeltaTime();
}
inline double realtimeSinceStartup() {
    return Engine::Get().clock().RealtimeSinceStartup();
}
inline std::int64_t frameCount() {
    return Engine::Get().clock().FrameCount();
}
}  // namespace Time

}  // namespace rt
