// Vector3Ser and QuaternionSer: plain serialisable copies of the engine's
// vector and quaternion (public float fields only, for record serialisers),
// with conversions both ways. ToString gives "(x,y,z)" and "(w,x,y,z)" with
// each component in its shortest round-trip text ("1", "0.5", "1e-05").
//
// Value types; any thread.
#pragma once

#include <string>

#include "runtime/Quaternion.h"
#include "runtime/Vector3.h"

namespace Engine::Framework {

struct Vector3Ser {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3Ser() = default;
    Vector3Ser(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}
    explicit Vector3Ser(const rt::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    rt::Vector3 ToVector3() const { return {x, y, z}; }
    explicit operator rt::Vector3() const { return ToVector3(); }
    std::string ToString() const;
};

struct QuaternionSer {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    QuaternionSer() = default;
    QuaternionSer(float wIn, float xIn, float yIn, float zIn) : w(wIn), x(xIn), y(yIn), z(zIn) {}
    explicit QuaternionSer(const rt::Quaternion& q) : w(q.w), x(q.x), y(q.y), z(q.z) {}
    rt::Quaternion ToQuaternion() const { return {x, y, z, w}; }
    explicit operator rt::Quaternion() const { return ToQuaternion(); }
    std::string ToString() const;
};

}  // namespace Engine::Framework
