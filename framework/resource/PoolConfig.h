// PoolConfig: which sub-pool of which named pool holds instances of one
// template, remembered on the template's resource record so that unloading
// the resource destroys its pooled instances. A record holds at most one
// entry per tag.
//
// Thread rule: main thread only.
#pragma once

#include <memory>

#include "framework/resource/ResourceTypes.h"
#include "runtime/pool/SpawnPool.h"

namespace Engine::Framework {

struct PoolConfig {
    E_PoolResourceTag PoolResourceTag = E_PoolResourceTag::None;
    // The template's sub-pool inside the tag's pool; none until the first spawn.
    std::shared_ptr<rt::PrefabPool> Pool;
};

}  // namespace Engine::Framework
