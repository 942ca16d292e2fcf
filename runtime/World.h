// World: owns every scene object, runs the component life cycle and loads
// scenes by name.
//
// Ownership: scene objects live in m_objects until they are destroyed.
// Components are owned by their scene objects; m_components lists them
// (non-owning) in creation order for the per-frame passes.
// Invariant: every pointer in m_components and m_destroyQueue is alive until
// FlushDestroyed() runs at the end of the frame.
//
// Thread rule: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/GameObject.h"

namespace rt {

class World {
public:
    using SceneBuilder = std::function<void()>;

    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    GameObject& CreateObject(std::string name);
    GameObject& CloneObject(const GameObject& original, Transform* parent);

    // While playing, destruction waits for the end of the frame; otherwise it is immediate.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void DestroyAll();

    // --- scenes ---
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Loads a registered scene: every object not marked persistent is destroyed
    // and the scene's builder creates the new objects. While playing the load
    // happens at the end of the frame. Returns false for an unknown name.
    bool LoadScene(std::string_view name);
    // Loads a scene built by `builder` (a scene read from an archive): as the
    // only scene (`additive` false, as LoadScene) or on top of the loaded
    // ones, its objects belonging to `name`. Deferred to the end of the frame
    // while playing.
    void LoadScene(std::string name, SceneBuilder builder, bool additive);
    // Destroys the objects of an additive scene (persistent ones excepted).
    // False for the active scene and for a scene that is not loaded.
    bool UnloadScene(std::string_view name);
    bool IsSceneLoaded(std::string_view name) const;
    // Runs the builder registered under `name` (nothing when none).
    void BuildRegistered(std::string_view name);
    const std::string& activeSceneName() const { return m_activeScene; }

    // --- queries ---
    GameObject* Find(std::string_view name) const;
    std::size_t objectCount() const { return m_objects.size(); }
    template <typename T>
    T* FindComponent() const {
        for (Component* c : m_components) {
            if (auto* typed = dynamic_cast<T*>(c); typed != nullptr && !c->IsDestroyRequested()) {
                return typed;
            }
        }
        return nullptr;
    }

    // --- life cycle passes, called by the main loop ---
    void RunStarts();
    void RunUpdate();
    void RunLateUpdate();
    void RunFixedUpdate();
    void SendFocus(bool focus);
    void SendPause(bool pause);
    void SendQuit();
    // End of frame: deferred destroys, then a pending scene load.
    void EndFrame();

    // Internal, for GameObject and Component.
    void OnAttached(Component& component);
    void OnActiveChanged(GameObject& object, bool wasActive);
    void OnEnabledChanged(Component& component);

    // Calls fn, reporting an exception thrown out of it as the engine does.
    template <typename Fn>
    static void Guarded(const char* what, Fn&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            ReportException(what, e.what());
        } catch (...) {
            ReportException(what, "unknown exception");
        }
    }
    static void ReportException(const char* what, const char* message);

private:
    template <typename Fn>
    void ForEachLive(Fn&& fn);
    void NotifyEnable(Component& c);
    void NotifyDisable(Component& c);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void FlushDestroyed();
    template <typename T>
    static void Unqueue(std::vector<T*>& queue, const T* item);
    struct SceneLoad {
        std::string name;
        SceneBuilder builder;
        bool additive = false;
    };
    void DoLoadScene(const SceneLoad& load);

    std::vector<std::unique_ptr<GameObject>> m_objects;
    std::vector<Component*> m_components;
    std::vector<Component*> m_snapshot;  // reused by every pass, so warm passes allocate nothing
    std::vector<GameObject*> m_destroyObjects;
    std::vector<Component*> m_destroyComponents;
    bool m_registryDirty = false;

    std::map<std::string, SceneBuilder, std::less<>> m_scenes;
    std::string m_activeScene;
    std::vector<std::string> m_additiveScenes;
    std::string m_buildingScene;            // the scene new objects belong to while a builder runs
    std::vector<SceneLoad> m_pendingLoads;  // in request order; a single load drops earlier ones
};

}  // namespace rt
