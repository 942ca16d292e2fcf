/*
 * Moves instances between two weak lists per template: handed out and kept for reuse. Spawn takes
 * from the kept list or instantiates, places the instance, lists it as handed out, runs the
 * caller's action, activates it and notifies its listeners; Despawn goes the other way. Callbacks
 * can destroy the instance, so its state is checked again after they run. Teardown detaches the
 * lists before destroying what they hold.
 */
#include "runtime/pool/SpawnPool.h"

#include <algorithm>

#include "runtime/Engine.h"

namespace rt {

// ---- PrefabPool ----

PrefabPool::PrefabPool(SpawnPool& pool, std::shared_ptr<const TemplateAsset> templateAsset)
    : m_pool(&pool), m_template(std::move(templateAsset)) {}

// Holders may keep a sub-pool alive through a shared pointer after its destruction, so the flag is
// checked as well as the weak handle.
SpawnPool* PrefabPool::pool() const {
    return m_destroyed ? nullptr : m_pool.Get();
}

// Drops handles whose objects are gone. The counts, the spawned list and reuse in Spawn call this
// first, so they see only handles that still resolve.
void PrefabPool::Prune() const {
    std::erase_if(m_spawned, [](const WeakRef<GameObject>& r) { return !r; });
    std::erase_if(m_despawned, [](const WeakRef<GameObject>& r) { return !r; });
}

std::vector<GameObject*> PrefabPool::spawned() const {
    Prune();
    std::vector<GameObject*> result;
    result.reserve(m_spawned.size());
    for (const auto& r : m_spawned) {
        result.push_back(r.Get());
    }
    return result;
}

std::size_t PrefabPool::spawnedCount() const {
    Prune();
    return m_spawned.size();
}

std::size_t PrefabPool::despawnedCount() const {
    Prune();
    return m_despawned.size();
}

// ---- SpawnPool ----

std::shared_ptr<PrefabPool> SpawnPool::FindOrAdd(const std::shared_ptr<const TemplateAsset>& t) {
    // Keeps one sub-pool per template; the first spawn of a template creates it.
    if (auto found = GetPrefabPool(*t)) {
        return found;
    }
    m_prefabPools.push_back(std::make_shared<PrefabPool>(*this, t));
    return m_prefabPools.back();
}

void SpawnPool::Notify(GameObject& instance, SpawnPool& pool, bool spawned) {
    // The components are gathered before the first listener is called, so the loop does not walk
    // the object tree while listeners may be changing it.
    std::vector<Component*> components;
    instance.GetComponentsInChildren(components);
    for (Component* c : components) {
        if (auto* listener = dynamic_cast<PoolListener*>(c)) {
            World::Guarded(spawned ? "OnSpawned" : "OnDespawned", [&] {
                spawned ? listener->OnSpawned(pool) : listener->OnDespawned(pool);
            });
        }
    }
}

GameObject* SpawnPool::Spawn(const std::shared_ptr<const TemplateAsset>& templateAsset,
                             const Vector3& position, const Quaternion& rotation, Transform* parent,
                             const SpawnAction& before) {
    if (templateAsset == nullptr || templateAsset->IsUnloaded()) {
        Engine::Get().console().LogError("The pool " + m_poolName +
                                         " cannot spawn: the template is none or unloaded");
        return nullptr;
    }
    // The shared pointer keeps the sub-pool alive for the rest of this call, even if it is removed
    // from the pool meanwhile.
    std::shared_ptr<PrefabPool> prefabPool = FindOrAdd(templateAsset);
    prefabPool->Prune();
    GameObject* instance = nullptr;
    if (!prefabPool->m_despawned.empty()) {
        // The most recently returned instance is reused first: after A and then B are given back,
        // the next spawn gets B. Pruning above ensures that the handle resolves.
        instance = prefabPool->m_despawned.back().Get();
        prefabPool->m_despawned.pop_back();
        instance->transform().SetParent(parent, false);
    } else {
        instance = templateAsset->Instantiate(parent);
        if (instance == nullptr) {
            return nullptr;
        }
    }
    // Set after parenting, since these are world values. A reused instance gets only a new
    // position and rotation here; other state, such as its local scale, carries over from its last
    // use.
    instance->transform().SetPosition(position);
    instance->transform().SetRotation(rotation);
    // Listed before the callbacks run, so IsSpawned and GetPrefabPool already recognise the
    // instance inside them.
    prefabPool->m_spawned.emplace_back(instance);
    if (before) {
        World::Guarded("SpawnPool.Spawn", [&] { before(*instance); });
    }
    // The action may have destroyed the instance; it is then neither activated nor announced.
    if (instance->IsDestroyRequested()) {
        return nullptr;
    }
    instance->SetActive(true);
    Notify(*instance, *this, true);
    return instance->IsDestroyRequested() ? nullptr : instance;
}

bool SpawnPool::Despawn(GameObject& instance, Transform* parent) {
    for (const auto& prefabPool : m_prefabPools) {
        auto& spawned = prefabPool->m_spawned;
        const auto it = std::find_if(spawned.begin(), spawned.end(),
                                     [&](const WeakRef<GameObject>& r) { return r.Is(&instance); });
        if (it == spawned.end()) {
            continue;
        }
        // Removed before the listeners run, so a listener that despawns the same instance again
        // gets false instead of returning it twice. During OnDespawned the instance is still
        // active but in neither list.
        spawned.erase(it);
        if (instance.IsDestroyRequested()) {
            return false;
        }
        Notify(instance, *this, false);
        if (instance.IsDestroyRequested()) {
            return false;
        }
        instance.SetActive(false);
        instance.transform().SetParent(parent != nullptr ? parent : &transform(), false);
        prefabPool->m_despawned.emplace_back(&instance);
        return true;
    }
    return false;
}

bool SpawnPool::IsSpawned(const GameObject& instance) const {
    for (const auto& prefabPool : m_prefabPools) {
        for (const auto& r : prefabPool->m_spawned) {
            // Is compares identity; the second test also requires the handle to be live.
            if (r.Is(&instance) && r) {
                return true;
            }
        }
    }
    return false;
}

std::shared_ptr<PrefabPool> SpawnPool::GetPrefabPool(const TemplateAsset& templateAsset) const {
    for (const auto& prefabPool : m_prefabPools) {
        // Matches by address, so two separately loaded assets with equal content get separate
        // sub-pools.
        if (prefabPool->m_template.get() == &templateAsset) {
            return prefabPool;
        }
    }
    return nullptr;
}

std::shared_ptr<PrefabPool> SpawnPool::GetPrefabPool(const GameObject& instance) const {
    for (const auto& prefabPool : m_prefabPools) {
        for (const auto* list : {&prefabPool->m_spawned, &prefabPool->m_despawned}) {
            for (const auto& r : *list) {
                if (r.Is(&instance) && r) {
                    return prefabPool;
                }
            }
        }
    }
    return nullptr;
}

void SpawnPool::DestroyInstances(PrefabPool& prefabPool) {
    // Set first, so pool() already returns none for anyone who asks while the instances are being
    // destroyed.
    prefabPool.m_destroyed = true;
    std::vector<WeakRef<GameObject>> doomed;
    // Both lists are emptied into a local one, so code reached through the destruction cannot
    // change the vector being walked. With 2 handed out and 3 kept, doomed holds 5 handles.
    doomed.swap(prefabPool.m_spawned);
    doomed.insert(doomed.end(), prefabPool.m_despawned.begin(), prefabPool.m_despawned.end());
    prefabPool.m_despawned.clear();
    for (const auto& r : doomed) {
        if (GameObject* o = r.Get()) {
            rt::Destroy(o);
        }
    }
}

bool SpawnPool::DestroyPrefabPool(const TemplateAsset& templateAsset) {
    const auto it = std::find_if(m_prefabPools.begin(), m_prefabPools.end(), [&](const auto& p) {
        return p->m_template.get() == &templateAsset;
    });
    if (it == m_prefabPools.end()) {
        return false;
    }
    // This copy keeps the sub-pool alive once it is erased. Erasing first means lookups no longer
    // find it, and a later Spawn of the template starts a new sub-pool.
    std::shared_ptr<PrefabPool> prefabPool = *it;
    m_prefabPools.erase(it);
    DestroyInstances(*prefabPool);
    return true;
}

void SpawnPool::OnDestroy() {
    // Swapped out first, so the pool already has no sub-pools while their instances are being
    // destroyed.
    std::vector<std::shared_ptr<PrefabPool>> pools;
    pools.swap(m_prefabPools);
    for (const auto& prefabPool : pools) {
        DestroyInstances(*prefabPool);
    }
}

}  // namespace rt
