/*
 * Owns the game objects, drives their components' callbacks and switches scenes. m_objects holds
 * the objects, while m_components is a flat list of pointers to components their objects own, so
 * each removal must clear both sides. During play, Destroy only marks and queues, and scene loads
 * wait as well; EndFrame carries out the destructions first and then the loads. Outside play both
 * happen at once. RunStarts must reach a component before the update passes will call it.
 */
#include "runtime/World.h"

#include <algorithm>
#include <string>

#include "runtime/Engine.h"
#include "base/StackTrace.h"

namespace rt {

// Runs while the lists are still intact, so OnDestroy callbacks can use the world.
World::~World() {
    DestroyAll();
}

// An exception "bad index" from Start is logged as "bad index (in Start)".
void World::ReportException(const char* what, const char* message) {
    Engine::Get().console().LogException(std::string(message) + " (in " + what + ")",
                                         CurrentStackTrace(2));
}

template <typename T>
void World::Unqueue(std::vector<T*>& queue, const T* item) {
    queue.erase(std::remove(queue.begin(), queue.end(), item), queue.end());
}

GameObject& World::CreateObject(std::string name) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    // Objects made by a scene's builder belong to that scene, even an additive one; otherwise they
    // join the active scene. UnloadScene later selects by this name.
    object->m_sceneName = m_buildingScene.empty() ? m_activeScene : m_buildingScene;
    GameObject& ref = *object;
    m_objects.push_back(std::move(object));
    return ref;
}

// Copies the hierarchy depth first. Placement and parent are set before components are attached,
// but children are cloned afterwards, so a component's clone is attached before its child objects
// exist. Scene membership comes from CreateObject, not from the original.
GameObject& World::CloneObject(const GameObject& original, Transform* parent) {
    GameObject& copy = CreateObject(original.name());
    copy.m_activeSelf = original.m_activeSelf;
    copy.m_layer = original.m_layer;
    copy.transform().localPosition = original.transform().localPosition;
    copy.transform().localRotation = original.transform().localRotation;
    copy.transform().localScale = original.transform().localScale;
    if (parent != nullptr) {
        copy.transform().SetParent(parent, false);
    }
    for (const auto& component : original.m_components) {
        if (component->IsDestroyRequested()) {
            continue;
        }
        if (auto clone = component->Clone()) {
            copy.Attach(std::move(clone));
        }
    }
    for (const Transform* child : original.transform().children()) {
        CloneObject(child->gameObject(), &copy.transform());
    }
    return copy;
}

void World::OnAttached(Component& component) {
    m_components.push_back(&component);
    Guarded("Awake", [&] { component.Awake(); });
    // Tested after Awake, which may have disabled or destroyed the component.
    if (!component.IsDestroyRequested() && component.isActiveAndEnabled()) {
        NotifyEnable(component);
    }
}

// m_enableNotified keeps OnEnable and OnDisable strictly alternating, so callers may report the
// same state repeatedly. It changes before the callback: a component that disables itself inside
// OnEnable then still gets its OnDisable.
void World::NotifyEnable(Component& c) {
    if (!c.m_enableNotified) {
        c.m_enableNotified = true;
        Guarded("OnEnable", [&] { c.OnEnable(); });
    }
}

void World::NotifyDisable(Component& c) {
    if (c.m_enableNotified) {
        c.m_enableNotified = false;
        Guarded("OnDisable", [&] { c.OnDisable(); });
    }
}

void World::OnEnabledChanged(Component& component) {
    if (component.isActiveAndEnabled()) {
        NotifyEnable(component);
    } else {
        NotifyDisable(component);
    }
}

// Components are collected before any callback runs, since a callback may alter the hierarchy.
// Those whose effective state did not change are filtered out by m_enableNotified.
void World::OnActiveChanged(GameObject& object, bool /*wasActive*/) {
    std::vector<Component*> affected;
    object.GetComponentsInChildren(affected);
    for (Component* c : affected) {
        OnEnabledChanged(*c);
    }
}

template <typename Fn>
void World::ForEachLive(Fn&& fn) {
    // Iterates a copy because callbacks may attach components, which can reallocate m_components.
    // The buffer is shared by all passes, so a callback must not start another pass. Destroy is
    // deferred during play, which keeps the copied pointers valid.
    m_snapshot.assign(m_components.begin(), m_components.end());
    for (Component* c : m_snapshot) {
        // Checked just before each call, so a component disabled or destroyed earlier in the same
        // pass is skipped.
        if (!c->IsDestroyRequested() && c->m_started && c->isActiveAndEnabled()) {
            fn(*c);
        }
    }
}

// Appends to out without clearing it.
void World::GetRootObjects(std::vector<GameObject*>& out) const {
    for (const auto& object : m_objects) {
        if (object->transform().parent() == nullptr && !object->IsDestroyRequested()) {
            out.push_back(object.get());
        }
    }
}

void World::RunStarts() {
    m_snapshot.assign(m_components.begin(), m_components.end());
    for (Component* c : m_snapshot) {
        if (!c->m_started && !c->IsDestroyRequested() && c->isActiveAndEnabled()) {
            // Set before the call, so Start is not repeated on the next pass if it fails. A
            // component that is inactive now keeps the flag false and starts in a later pass.
            c->m_started = true;
            Guarded("Start", [&] { c->Start(); });
        }
    }
}

void World::RunUpdate() {
    ForEachLive([](Component& c) { Guarded("Update", [&] { c.Update(); }); });
}

void World::RunLateUpdate() {
    ForEachLive([](Component& c) { Guarded("LateUpdate", [&] { c.LateUpdate(); }); });
}

void World::RunFixedUpdate() {
    ForEachLive([](Component& c) { Guarded("FixedUpdate", [&] { c.FixedUpdate(); }); });
}

void World::SendFocus(bool focus) {
    ForEachLive([focus](Component& c) {
        Guarded("OnApplicationFocus", [&] { c.OnApplicationFocus(focus); });
    });
}

void World::SendPause(bool pause) {
    ForEachLive([pause](Component& c) {
        Guarded("OnApplicationPause", [&] { c.OnApplicationPause(pause); });
    });
}

// Has its own loop because, unlike ForEachLive, it also reaches components that have not started.
void World::SendQuit() {
    m_snapshot.assign(m_components.begin(), m_components.end());
    for (Component* c : m_snapshot) {
        if (!c->IsDestroyRequested() && c->isActiveAndEnabled()) {
            Guarded("OnApplicationQuit", [&] { c->OnApplicationQuit(); });
        }
    }
}

void World::Destroy(GameObject& object) {
    if (object.IsDestroyRequested()) {
        return;
    }
    if (!Engine::Get().application().isPlaying()) {
        DestroyNow(object);
        return;
    }
    // Mark the whole hierarchy now, so handles read empty at once; the objects
    // themselves go at the end of the frame.
    std::vector<Transform*> stack{&object.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject().MarkDestroyRequested();
        stack.insert(stack.end(), t->children().begin(), t->children().end());
    }
    // Only the top object is queued; DestroyNow takes the descendants. A child queued earlier in
    // its own right is taken out of the queue by whichever call destroys it.
    m_destroyObjects.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component.IsDestroyRequested()) {
        return;
    }
    if (!Engine::Get().application().isPlaying()) {
        DestroyComponentNow(component);
        return;
    }
    component.MarkDestroyRequested();
    if (!component.m_gameObject->IsDestroyRequested()) {
        m_destroyComponents.push_back(&component);  // otherwise it goes with its object
    }
}

// The callbacks run while the component is still listed and owned. The last erase frees it, so the
// reference is dead on return.
void World::DestroyComponentNow(Component& component) {
    Unqueue(m_destroyComponents, &component);
    component.MarkDestroyRequested();
    NotifyDisable(component);
    Guarded("OnDestroy", [&] { component.OnDestroy(); });
    m_components.erase(std::remove(m_components.begin(), m_components.end(), &component),
                       m_components.end());
    auto& owned = component.m_gameObject->m_components;
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [&](const auto& p) { return p.get() == &component; }),
                owned.end());
}

void World::DestroyNow(GameObject& object) {
    // Marked first, so a Destroy of this object from one of its own callbacks returns at once
    // instead of re-entering.
    object.MarkDestroyRequested();
    // Children first, so a component's OnDestroy can still see its parent.
    while (!object.transform().children().empty()) {
        // The loop ends only because each nested call detaches its object from this parent.
        DestroyNow(object.transform().children().back()->gameObject());
    }
    // Walk a copy: an OnDestroy may destroy a sibling component, which edits the list.
    std::vector<Component*> components;
    components.reserve(object.m_components.size());
    for (const auto& component : object.m_components) {
        components.push_back(component.get());
    }
    for (Component* component : components) {
        // All are marked before the first callback, so Destroy on a sibling returns early. Outside
        // play it would otherwise free a component this list still points to.
        component->MarkDestroyRequested();
    }
    for (Component* component : components) {
        NotifyDisable(*component);
        Guarded("OnDestroy", [&] { component->OnDestroy(); });
    }
    // The flat list and the queue hold plain pointers, which must go before the object frees its
    // components.
    for (Component* component : components) {
        m_components.erase(std::remove(m_components.begin(), m_components.end(), component),
                           m_components.end());
        Unqueue(m_destroyComponents, component);
    }
    Unqueue(m_destroyObjects, &object);
    if (Transform* parent = object.transform().parent()) {
        parent->DetachChild(&object.transform());
        object.transform().m_parent = nullptr;
    }
    auto it = std::find_if(m_objects.begin(), m_objects.end(),
                           [&](const auto& p) { return p.get() == &object; });
    if (it != m_objects.end()) {
        m_objects.erase(it);  // deletes the object and its components
    }
}

void World::FlushDestroyed() {
    // One at a time from the queues themselves: an OnDestroy may queue more,
    // and DestroyNow takes out what goes down with an object, so nothing
    // queued can outlive its memory here.
    while (!m_destroyComponents.empty() || !m_destroyObjects.empty()) {
        // Single components go before objects: one queued on an object that was queued later is
        // destroyed first, while its object still exists.
        if (!m_destroyComponents.empty()) {
            Component* c = m_destroyComponents.front();
            m_destroyComponents.erase(m_destroyComponents.begin());
            DestroyComponentNow(*c);
            continue;
        }
        GameObject* o = m_destroyObjects.front();
        m_destroyObjects.erase(m_destroyObjects.begin());
        DestroyNow(*o);
    }
}

void World::DestroyAll() {
    while (!m_objects.empty()) {
        // Roots only; DestroyNow takes the children with them.
        GameObject* root = nullptr;
        for (const auto& o : m_objects) {
            if (o->transform().parent() == nullptr) {
                root = o.get();
                break;
            }
        }
        // Keeps the loop moving should no object be without a parent.
        if (root == nullptr) {
            root = m_objects.front().get();
        }
        DestroyNow(*root);
    }
    m_destroyObjects.clear();
    m_destroyComponents.clear();
}

void World::RegisterScene(std::string name, SceneBuilder builder) {
    m_scenes[std::move(name)] = std::move(builder);
}

bool World::HasScene(std::string_view name) const {
    return m_scenes.find(name) != m_scenes.end();
}

bool World::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Engine::Get().console().LogError("Scene '" + std::string(name) +
                                         "' couldn't be loaded: it is not registered");
        return false;
    }
    // Passes a copy of the builder. During play, true means the load was queued, not that the
    // scene is there yet.
    LoadScene(std::string(name), m_scenes.find(name)->second, false);
    return true;
}

void World::LoadScene(std::string name, SceneBuilder builder, bool additive) {
    SceneLoad load{std::move(name), std::move(builder), additive};
    if (!Engine::Get().application().isPlaying()) {
        DoLoadScene(load);
        return;
    }
    if (!additive) {
        // Asking for additive A, single B, then additive C leaves B and C pending.
        m_pendingLoads.clear();  // the single load replaces whatever was asked before
    }
    m_pendingLoads.push_back(std::move(load));
}

// Refuses the active scene and names not loaded additively. The name leaves the list at once, but
// during play the objects stay until the next FlushDestroyed.
bool World::UnloadScene(std::string_view name) {
    if (name == m_activeScene || std::find(m_additiveScenes.begin(), m_additiveScenes.end(),
                                           name) == m_additiveScenes.end()) {
        return false;
    }
    std::erase(m_additiveScenes, name);
    // Gathered first because, outside play, Destroy erases from m_objects immediately. Persistence
    // and scene name are checked on roots only; children share their root's fate.
    std::vector<GameObject*> doomed;
    for (const auto& o : m_objects) {
        if (o->transform().parent() == nullptr && !o->m_persistent && o->m_sceneName == name) {
            doomed.push_back(o.get());
        }
    }
    for (GameObject* o : doomed) {
        Destroy(*o);
    }
    return true;
}

// Runs just the builder: nothing is unloaded and no scene is recorded as loaded. An unknown name
// or an empty builder does nothing.
void World::BuildRegistered(std::string_view name) {
    if (const auto it = m_scenes.find(name); it != m_scenes.end() && it->second) {
        it->second();
    }
}

bool World::IsSceneLoaded(std::string_view name) const {
    // The emptiness test keeps an empty name from matching when no scene is active.
    return (!m_activeScene.empty() && name == m_activeScene) ||
           std::find(m_additiveScenes.begin(), m_additiveScenes.end(), name) !=
               m_additiveScenes.end();
}

void World::DoLoadScene(const SceneLoad& load) {
    if (!load.additive) {
        std::vector<GameObject*> doomed;
        for (const auto& o : m_objects) {
            if (o->transform().parent() == nullptr && !o->m_persistent) {
                doomed.push_back(o.get());
            }
        }
        for (GameObject* o : doomed) {
            // Destroys at once even during play, so the old scene is gone before the new one is
            // built.
            DestroyNow(*o);
        }
        m_additiveScenes.clear();
        m_activeScene = load.name;
    } else if (!IsSceneLoaded(load.name)) {
        m_additiveScenes.push_back(load.name);
    }
    m_buildingScene = load.name;
    Guarded("LoadScene", [&] {
        if (load.builder) {
            load.builder();
        }
    });
    // Cleared so that objects created later fall back to the active scene.
    m_buildingScene.clear();
}

void World::EndFrame() {
    FlushDestroyed();
    while (!m_pendingLoads.empty()) {
        std::vector<SceneLoad> loads;
        // Swapped out because a builder may ask for more loads, which would change the vector
        // being walked. Those run in the next round of this same call. A single load asked for
        // here drops only other new requests, not the rest of this batch.
        loads.swap(m_pendingLoads);
        for (const SceneLoad& load : loads) {
            DoLoadScene(load);
        }
    }
}

// A linear search in creation order: the first match wins among equal names, and inactive objects
// count too.
GameObject* World::Find(std::string_view name) const {
    for (const auto& o : m_objects) {
        if (!o->IsDestroyRequested() && o->name() == name) {
            return o.get();
        }
    }
    return nullptr;
}

}  // namespace rt
