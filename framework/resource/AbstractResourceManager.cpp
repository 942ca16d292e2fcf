/*
 * Spawns, returns and clears pooled instances of template assets. GetPooled finds the resource
 * record by path, spawns from the pool of the given tag and notes that pool in the record's Pools
 * list. ClearPool later walks this list, so it reaches the pools of each tag used without being
 * told the tags.
 */
#include "framework/resource/AbstractResourceManager.h"

#include "framework/resource/LoaderManagerBasic.h"
#include "framework/resource/PoolFactory.h"
#include "framework/util/LogUtils.h"
#include "runtime/GameObject.h"
#include "runtime/assets/TemplateAsset.h"

namespace Engine::Framework {

namespace {

// Where a given-back instance waits: far outside any view.
constexpr rt::Vector3 kParkedPosition{99999.0f, 99999.0f, 99999.0f};

}  // namespace

AbstractLoaderManager& AbstractResourceManager::Loader() {
    return LoaderManager::Instance();
}

rt::GameObject* AbstractResourceManager::GetPooled(
    std::string_view strPath, E_PoolResourceTag ePoolTag, const rt::Vector3& v3Position,
    const rt::Quaternion& quaternion, rt::Transform* trsParent, const SpawnAction& actionBefore) {
    const std::shared_ptr<IResourceInfo> record = GetResourceStateByPath(strPath);
    if (!record) {
        LogUtils::LogError(std::string("资源加载失败，找不到").append(strPath));
        return nullptr;
    }
    const auto templateAsset = rt::AssetCast<rt::TemplateAsset>(record->RawObject);
    if (!templateAsset) {
        return nullptr;
    }
    rt::SpawnPool& pool = PoolFactory::GetPool(ePoolTag);
    rt::GameObject* instance =
        pool.Spawn(templateAsset, v3Position, quaternion, trsParent, actionBefore);
    // Pools holds at most one entry per tag, added at the first spawn with that tag.
    auto config =
        std::find_if(record->Pools.begin(), record->Pools.end(),
                     [ePoolTag](const PoolConfig& c) { return c.PoolResourceTag == ePoolTag; });
    if (config == record->Pools.end()) {
        record->Pools.push_back(PoolConfig{ePoolTag, nullptr});
        // push_back invalidates the old end iterator, so config is taken afresh from the list.
        config = std::prev(record->Pools.end());
    }
    // The noted prefab pool may have been destroyed since the last spawn; the entry is then
    // pointed at the current one.
    if (!config->Pool || config->Pool->IsDestroyed()) {
        config->Pool = pool.GetPrefabPool(*templateAsset);
    }
    return instance;
}

void AbstractResourceManager::Preload(std::string_view strPath, E_PoolResourceTag ePoolTag,
                                      int nCount) {
    // All spawned before any goes back: a pool hands a given-back instance
    // out again, so spawning and giving back in turn would make only one.
    std::vector<rt::WeakRef<rt::GameObject>> instances;
    // A negative count would become a huge size in the cast, so it reserves nothing, and the loop
    // below does not run either.
    instances.reserve(nCount > 0 ? static_cast<std::size_t>(nCount) : 0);
    for (int i = 0; i < nCount; ++i) {
        if (rt::GameObject* instance = GetPooled(strPath, ePoolTag, rt::Vector3{},
                                                 rt::Quaternion(0, 0, 0, 0), nullptr, {})) {
            instances.emplace_back(instance);
        }
    }
    rt::SpawnPool& pool = PoolFactory::GetPool(ePoolTag);
    for (const auto& instance : instances) {
        // An instance destroyed since its spawn reads as null here and is skipped.
        if (rt::GameObject* alive = instance.Get()) {
            pool.Despawn(*alive, &pool.gameObject().transform());
        }
    }
}

// ePoolTag must be the tag the instance was spawned with, since it alone decides which pool takes
// the instance back.
void AbstractResourceManager::ReleasePooled(E_PoolResourceTag ePoolTag, rt::GameObject* trs) {
    if (trs == nullptr) {
        return;
    }
    rt::SpawnPool& pool = PoolFactory::GetPool(ePoolTag);
    pool.Despawn(*trs, &pool.gameObject().transform());
    trs->transform().localPosition = kParkedPosition;
}

void AbstractResourceManager::ClearPool(std::string_view strPath) {
    const std::shared_ptr<IResourceInfo> record = GetResourceStateByPath(strPath);
    if (record) {
        // Pools is passed by reference, and the shared pointer above keeps the record alive while
        // it is being emptied.
        ClearPool(record->Pools, record->RawObject);
    }
}

void AbstractResourceManager::ClearPool(std::vector<PoolConfig>& pools, const rt::AssetPtr& obj) {
    // Without an asset the list is left as it is, entries included.
    if (!obj) {
        return;
    }
    for (PoolConfig& config : pools) {
        if (config.Pool && !config.Pool->IsDestroyed()) {
            if (rt::SpawnPool* pool = config.Pool->pool()) {
                pool->DestroyPrefabPool(*config.Pool->templateAsset());
            }
        }
        // Let go only after the destroy call, which still reads the template asset through this
        // prefab pool.
        config.Pool.reset();
    }
    pools.clear();
}

}  // namespace Engine::Framework
