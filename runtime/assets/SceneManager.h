// SceneManager: loads scenes by name, as the only scene or on top of the
// current ones, and unloads an additive scene.
//
// A scene name is found first among the scenes of the open archives (an
// archive holding "x/Level1.scene" offers "Level1" while it is open), then
// among the scenes registered with World::RegisterScene. An unknown name is
// a console error and none.
//
// Loading reads and parses the scene on the I/O thread (progress 0 to 0.9),
// then the World builds it at the end of the frame in which the operation's
// read completed (a single load first destroys every object that is not
// persistent); the operation is done, with progress 1, at the next asset
// pass. Assets are never touched by a scene load. Unloading destroys the
// objects of that scene (persistent ones excepted) at the end of the frame;
// the active (single) scene cannot be unloaded.
//
// Thread rule: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/assets/AsyncOperation.h"

namespace rt {

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    static AsyncOperationPtr LoadSceneAsync(std::string_view sceneName, LoadSceneMode mode);
    static AsyncOperationPtr UnloadSceneAsync(std::string_view sceneName);
    // True when the scene can be loaded now (an open archive or a registered builder offers it).
    static bool CanLoadScene(std::string_view sceneName);
    static bool IsSceneLoaded(std::string_view sceneName);
};

}  // namespace rt
