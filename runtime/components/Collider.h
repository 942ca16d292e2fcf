// Collider and its shapes as plain data components (the runtime simulates no
// physics; game code reads the shapes and switches them on and off).
//
// Thread rule: main thread only. Owned by their scene object.
#pragma once

#include "runtime/Component.h"
#include "runtime/Vector3.h"

namespace rt {

// Base of every collider shape; not added on its own.
class Collider : public Component {
public:
    RT_TYPE_NAME("rt.Collider")

    bool isTrigger = false;

protected:
    Collider() = default;
    Collider(const Collider&) = default;
};

class BoxCollider : public Cloneable<BoxCollider, Collider> {
public:
    RT_TYPE_NAME("rt.BoxCollider")

    Vector3 center;
    Vector3 size = Vector3::one();
};

class SphereCollider : public Cloneable<SphereCollider, Collider> {
public:
    RT_TYPE_NAME("rt.SphereCollider")

    Vector3 center;
    float radius = 0.5f;
};

class CapsuleCollider : public Cloneable<CapsuleCollider, Collider> {
public:
    RT_TYPE_NAME("rt.CapsuleCollider")

    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
};

}  // namespace rt
