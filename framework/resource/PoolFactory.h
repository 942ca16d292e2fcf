// PoolFactory: the three instance pools of the framework, each a named pool
// of the engine's pool registry ("pool_board", "pool_effect", "pool_ui")
// that survives scene loads. A pool is made on first use, and made again
// when it was destroyed.
//
// Thread rule: main thread only. The pools' scene objects own them; do not
// keep a returned reference across a destroy.
#pragma once

#include <string_view>

#include "framework/resource/ResourceTypes.h"
#include "runtime/Object.h"
#include "runtime/pool/SpawnPool.h"

namespace Engine::Framework {

class PoolFactory {
public:
    static constexpr std::string_view POOL_BOARD = "pool_board";
    static constexpr std::string_view POOL_EFFECT = "pool_effect";
    static constexpr std::string_view POOL_UI = "pool_ui";

    static rt::SpawnPool& PoolBoard() { return Ensure(m_poolBoard, POOL_BOARD); }
    static rt::SpawnPool& PoolEffect() { return Ensure(m_poolEffect, POOL_EFFECT); }
    static rt::SpawnPool& PoolUi() { return Ensure(m_poolUi, POOL_UI); }
    // UI -> the UI pool, Effect -> the effect pool, anything else -> the board pool.
    static rt::SpawnPool& GetPool(E_PoolResourceTag tag);

private:
    static rt::SpawnPool& Ensure(rt::WeakRef<rt::SpawnPool>& slot, std::string_view name);

    static inline rt::WeakRef<rt::SpawnPool> m_poolBoard;
    static inline rt::WeakRef<rt::SpawnPool> m_poolEffect;
    static inline rt::WeakRef<rt::SpawnPool> m_poolUi;
};

}  // namespace Engine::Framework
