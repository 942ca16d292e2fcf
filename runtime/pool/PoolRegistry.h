// PoolRegistry: the global registry of named pools. Create makes a pool
// (a new scene object named after it carrying a SpawnPool) or returns the
// live one of that name; pools can be marked to survive scene loads. A pool
// whose object was destroyed (by a scene load, unless marked) drops out and
// is made again by the next Create.
//
// Thread rule: main thread only. The registry holds weak handles; the World
// owns the pools' objects.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Object.h"
#include "runtime/pool/SpawnPool.h"

namespace rt {

class PoolRegistry {
public:
    static PoolRegistry& Get();

    // The live pool of that name, made first when there is none.
    SpawnPool& Create(std::string_view name);
    // The live pool of that name, or none.
    SpawnPool* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // Destroys the pool's object (and so every instance of its sub-pools).
    bool Destroy(std::string_view name);
    // Marks the pool's object (a root) to survive scene loads.
    static void DontDestroyOnLoad(SpawnPool& pool);
    std::vector<std::string> Names() const;

private:
    PoolRegistry() = default;
    template <typename T>
    friend class NoDestructor;
    void Prune() const;

    mutable std::vector<std::pair<std::string, WeakRef<SpawnPool>>> m_pools;
};

}  // namespace rt
