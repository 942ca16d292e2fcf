// MeshDataCache: shared scratch lists for mesh-building code, created once
// and reused so that rebuilding a mesh allocates nothing once the lists have
// grown. Users clear and refill them (or Begin/End the CacheLists).
//
// Thread rule: not synchronised; main thread only.
#pragma once

#include <vector>

#include "framework/util/CacheList.h"
#include "runtime/Color.h"
#include "runtime/Vector2.h"
#include "runtime/Vector3.h"
#include "runtime/Vector4.h"

namespace Engine::Framework {

class MeshDataCache {
public:
    static inline std::vector<rt::Vector3> VerticeCache;
    static inline std::vector<rt::Vector3> NormalCache;
    static inline std::vector<rt::Vector2> UvCache;
    static inline std::vector<rt::Vector4> TangentCache;
    static inline std::vector<rt::Vector4> Vector4Cache0;
    static inline std::vector<rt::Vector4> Vector4Cache1;
    static inline std::vector<rt::Color> ColorCache;
    static inline std::vector<int> TrianglesCache;
    static inline std::vector<int> TrianglesCache0;
    static inline std::vector<int> TrianglesCache1;
    static inline std::vector<int> TrianglesCache2;
    static inline std::vector<int> TrianglesCache3;
    static inline std::vector<int> IntCache;
    static inline CacheList<rt::Vector3> V3List;
    static inline CacheList<rt::Vector3> V3List1;
    static inline CacheList<rt::Vector4> V4List;
    static inline CacheList<rt::Vector4> V4List1;
    static inline CacheList<rt::Vector4> V4List2;
};

}  // namespace Engine::Framework
