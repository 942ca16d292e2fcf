// Renderer and its kinds (mesh, skinned mesh, line, trail) as plain data
// components: the runtime draws nothing, but game code and the model manifest
// find renderers by kind and read or set their drawing switches.
//
// Thread rule: main thread only. Owned by their scene object.
#pragma once

#include <string>
#include <vector>

#include "runtime/Component.h"
#include "runtime/Vector3.h"

namespace rt {

enum class ShadowCastingMode {
    Off,
    On,
    TwoSided,
    ShadowsOnly,  // casts shadows but is not drawn itself
};

// Base of every renderer kind; not added on its own.
class Renderer : public Component {
public:
    RT_TYPE_NAME("rt.Renderer")

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;
    // Render queue of the material; -1 keeps the material's own.
    int renderQueue = -1;
    std::string materialName;

protected:
    Renderer() = default;
    Renderer(const Renderer&) = default;
};

class MeshRenderer : public Cloneable<MeshRenderer, Renderer> {
public:
    RT_TYPE_NAME("rt.MeshRenderer")

    std::string meshName;
};

class SkinnedMeshRenderer : public Cloneable<SkinnedMeshRenderer, Renderer> {
public:
    RT_TYPE_NAME("rt.SkinnedMeshRenderer")

    std::string meshName;
    // Name of the bone the skin hangs from (looked up in the model).
    std::string rootBoneName;
};

class LineRenderer : public Cloneable<LineRenderer, Renderer> {
public:
    RT_TYPE_NAME("rt.LineRenderer")

    std::vector<Vector3> positions;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

class TrailRenderer : public Cloneable<TrailRenderer, Renderer> {
public:
    RT_TYPE_NAME("rt.TrailRenderer")

    float time = 5.0f;  // seconds a trail point lives
    float minVertexDistance = 0.1f;
};

}  // namespace rt
