// The value types shared by the resource manager, the archive loader and the
// pools: load priorities, persistence classes and pool tags. Their numeric
// values are stable: game code passes them as numbers.
#pragma once

namespace Engine::Framework {

// Load priority; a higher value is served earlier.
enum class E_LoadPRI : int {
    PreLoad = 0,
    Default = 1,  // a new record's priority
    SceneItem = 2,
    SelfSceneItem = 3,
    UI = 4,
};

// Which unload may take a resource.
enum class E_ResourcePersistType : int {
    AutoRelease = 0,   // the periodic release check, once unreferenced and due
    PersistScene = 1,  // bulk clears (and the release check in low-memory mode)
    PersistStage = 2,  // bulk clears; every stage change clears this class
    PersistGame = 3,   // bulk clears (and the release check in low-memory mode)
};

// Chooses the instance pool: UI and Effect have their own, everything else
// (None included) goes to the board pool.
enum class E_PoolResourceTag : int {
    None = 0,
    Board = 1,
    Effect = 2,
    UI = 3,
};

}  // namespace Engine::Framework
