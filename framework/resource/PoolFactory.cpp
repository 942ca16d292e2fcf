/*
 * Maps a resource tag to one of three named pools, all obtained through Ensure, which caches each
 * pool in a weak slot.
 */
#include "framework/resource/PoolFactory.h"

#include "runtime/pool/PoolRegistry.h"

namespace Engine::Framework {

rt::SpawnPool& PoolFactory::GetPool(E_PoolResourceTag tag) {
    switch (tag) {
        case E_PoolResourceTag::UI:
            return PoolUi();
        case E_PoolResourceTag::Effect:
            return PoolEffect();
        case E_PoolResourceTag::None:
        case E_PoolResourceTag::Board:
            break;
    }
    return PoolBoard();
}

rt::SpawnPool& PoolFactory::Ensure(rt::WeakRef<rt::SpawnPool>& slot, std::string_view name) {
    // The slot reads null before first use and after the pool is destroyed; both cases lead to
    // creation below.
    if (rt::SpawnPool* pool = slot.Get()) {
        return *pool;
    }
    rt::SpawnPool& pool = rt::PoolRegistry::Get().Create(name);
    rt::PoolRegistry::DontDestroyOnLoad(pool);
    slot = &pool;
    return pool;
}

}  // namespace Engine::Framework
