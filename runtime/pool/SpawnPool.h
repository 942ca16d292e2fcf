// SpawnPool: a named pool of scene-object instances, a component on its own
// scene object (the pool's object, parent of the instances it keeps). It
// holds one sub-pool (PrefabPool) per template: Spawn hands out an instance
// of a template, reusing one that was given back when there is one, and
// Despawn takes an instance back, deactivated, under a given parent (the
// pool's object when none).
//
// Spawn notification: when an instance is handed out, every component of it
// (and of its children) that derives from PoolListener gets OnSpawned, and
// OnDespawned when it is given back. The spawn's `before` action runs on the
// instance once it is placed, before it is activated (a reused one) and
// before the notification.
//
// Instances destroyed by someone else (a scene load, rt::Destroy) simply
// drop out of the lists. Destroying a sub-pool (DestroyPrefabPool) destroys
// its instances, handed out or kept; destroying the pool's object destroys
// every sub-pool the same way and the pool drops out of the registry.
//
// Ownership: the pool's scene object owns the SpawnPool; the pool owns its
// PrefabPools (shared, so holders can see IsDestroyed()); a PrefabPool keeps
// its template alive. Thread rule: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Component.h"
#include "runtime/GameObject.h"
#include "runtime/Quaternion.h"
#include "runtime/Vector3.h"
#include "runtime/assets/TemplateAsset.h"

namespace rt {

class SpawnPool;

// Derive a component from this (besides Component) to hear about spawns.
class PoolListener {
public:
    virtual ~PoolListener() = default;
    virtual void OnSpawned(SpawnPool& /*pool*/) {}
    virtual void OnDespawned(SpawnPool& /*pool*/) {}
};

// The sub-pool of one template inside one pool.
class PrefabPool {
public:
    PrefabPool(SpawnPool& pool, std::shared_ptr<const TemplateAsset> templateAsset);

    // The pool it belongs to; none once destroyed.
    SpawnPool* pool() const;
    const std::shared_ptr<const TemplateAsset>& templateAsset() const { return m_template; }
    bool IsDestroyed() const { return m_destroyed; }

    // The live instances handed out, oldest first.
    std::vector<GameObject*> spawned() const;
    std::size_t spawnedCount() const;
    std::size_t despawnedCount() const;

private:
    friend class SpawnPool;
    void Prune() const;

    WeakRef<SpawnPool> m_pool;
    const std::shared_ptr<const TemplateAsset> m_template;
    mutable std::vector<WeakRef<GameObject>> m_spawned;
    mutable std::vector<WeakRef<GameObject>> m_despawned;
    bool m_destroyed = false;
};

class SpawnPool : public Component {
public:
    RT_TYPE_NAME("rt.SpawnPool")

    using SpawnAction = std::function<void(GameObject&)>;

    const std::string& poolName() const { return m_poolName; }

    // An instance of `templateAsset` at the world position and rotation under
    // `parent` (the scene root when null), active; none when the template is
    // none or unloaded (with a console error).
    GameObject* Spawn(const std::shared_ptr<const TemplateAsset>& templateAsset,
                      const Vector3& position, const Quaternion& rotation,
                      Transform* parent = nullptr, const SpawnAction& before = {});
    // Takes an instance back: deactivated and placed under `parent` (the
    // pool's object when null), keeping its local placement. False when it is
    // not an instance this pool handed out.
    bool Despawn(GameObject& instance, Transform* parent = nullptr);
    bool IsSpawned(const GameObject& instance) const;

    // The sub-pool of the template, or none.
    std::shared_ptr<PrefabPool> GetPrefabPool(const TemplateAsset& templateAsset) const;
    // The sub-pool that handed out or keeps `instance`, or none.
    std::shared_ptr<PrefabPool> GetPrefabPool(const GameObject& instance) const;
    std::vector<std::shared_ptr<PrefabPool>> prefabPools() const { return m_prefabPools; }
    // Destroys the template's sub-pool with all its instances; false when none.
    bool DestroyPrefabPool(const TemplateAsset& templateAsset);

    // Internal, for PoolRegistry.
    void SetPoolName(std::string name) { m_poolName = std::move(name); }

protected:
    void OnDestroy() override;

private:
    std::shared_ptr<PrefabPool> FindOrAdd(const std::shared_ptr<const TemplateAsset>& t);
    void DestroyInstances(PrefabPool& prefabPool);
    static void Notify(GameObject& instance, SpawnPool& pool, bool spawned);

    std::string m_poolName;
    std::vector<std::shared_ptr<PrefabPool>> m_prefabPools;
};

}  // namespace rt
