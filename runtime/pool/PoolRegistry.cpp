/*
 * Keeps a list of name and weak handle pairs in creation order. Lookups prune dead handles first,
 * so a pool whose object is gone stops being found without having to report its own destruction.
 */
#include "runtime/pool/PoolRegistry.h"

#include <algorithm>

#include "runtime/GameObject.h"
#include "base/NoDestructor.h"

namespace rt {

PoolRegistry& PoolRegistry::Get() {
    static NoDestructor<PoolRegistry> registry;
    return *registry;
}

void PoolRegistry::Prune() const {
    // An empty handle means the pool no longer exists. The list is mutable so that const lookups
    // can drop such entries.
    std::erase_if(m_pools, [](const auto& entry) { return !entry.second; });
}

SpawnPool* PoolRegistry::Find(std::string_view name) const {
    Prune();
    for (const auto& [poolName, pool] : m_pools) {
        if (poolName == name) {
            return pool.Get();
        }
    }
    return nullptr;
}

SpawnPool& PoolRegistry::Create(std::string_view name) {
    // Returning the live pool keeps names unique in the list, which Find relies on when it stops
    // at the first match.
    if (SpawnPool* existing = Find(name)) {
        return *existing;
    }
    GameObject& object = GameObject::Create(std::string(name));
    SpawnPool& pool = object.AddComponent<SpawnPool>();
    pool.SetPoolName(std::string(name));
    m_pools.emplace_back(std::string(name), &pool);
    return pool;
}

bool PoolRegistry::Destroy(std::string_view name) {
    SpawnPool* pool = Find(name);
    if (pool == nullptr) {
        return false;
    }
    rt::Destroy(&pool->gameObject());
    Prune();
    return true;
}

void PoolRegistry::DontDestroyOnLoad(SpawnPool& pool) {
    pool.gameObject().SetDontDestroyOnLoad();
}

std::vector<std::string> PoolRegistry::Names() const {
    Prune();
    std::vector<std::string> names;
    for (const auto& [name, pool] : m_pools) {
        names.push_back(name);
    }
    return names;
}

}  // namespace rt
