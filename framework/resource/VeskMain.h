// VeskMain: the framework facade through which the game code (a host that
// does not know the managers) initialises, ticks and releases the
// framework's resource side.
//
// Init sets the flag, starts the log, the archive loader and the quality
// level, and logs the platform facts; InitOnlyLog starts only the log;
// Release clears the flag and releases the archive loader. Tick, only while
// initialised, runs the main-thread queue (LoomUtils::Tick) and then the
// resource manager's update, at most once per frame: the application
// controller already updates the resource manager every frame through
// UpdateResourceManagerOncePerFrame, so a Tick in the same frame runs only
// the queue.
//
// Thread rule: main thread only.
#pragma once

#include <cstdint>

namespace Engine::Framework {

class VeskMain {
public:
    static bool Inited() { return _inited; }
    static void Init();
    static void InitOnlyLog();
    static void Release();
    static void Tick(float deltaTime);
    // The resource manager's Update, unless it already ran in this frame
    // (frames counted by the engine clock). True when it ran.
    static bool UpdateResourceManagerOncePerFrame(float deltaTime);

private:
    static inline bool _inited = false;
    static inline std::int64_t s_lastResourceUpdateFrame = -1;
};

}  // namespace Engine::Framework
