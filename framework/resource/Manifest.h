// Manifest: a component on the root of a model template that keeps the
// model's engine components already collected (animation players,
// renderers by kind, colliders, particle systems, trail renderers, bones and
// a few renderers picked by name), named component lists, and the attachment
// points that place the model on a cell grid. Build fills it when the
// template is prepared; at run time game code reads the lists instead of
// searching the hierarchy. Static hooks report every manifest that wakes up,
// is enabled or is disabled.
//
// Ownership: the scene object owns the manifest. The lists hold weak handles
// (a component destroyed later reads none) in shared immutable arrays: an
// array is replaced only when its contents change, so holders of the old one
// keep a consistent snapshot, and "unchanged" is visible as the same array.
// An empty list is EmptyArray<T>(), never null.
// A copy made by Instantiate carries the content data (attachment points,
// offset, display switches) but no collected lists, which would point into
// the original: Build the copy.
//
// Thread rule: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Color.h"
#include "runtime/GameObject.h"
#include "runtime/Vector3.h"
#include "runtime/components/Animator.h"
#include "runtime/components/Collider.h"
#include "runtime/components/ComponentType.h"
#include "runtime/components/ParticleSystem.h"
#include "runtime/components/Renderer.h"

namespace Engine::Framework {

template <typename T>
using RefArray = std::shared_ptr<const std::vector<rt::WeakRef<T>>>;

// The one shared empty array of T.
template <typename T>
const RefArray<T>& EmptyArray() {
    static const RefArray<T> empty = std::make_shared<const std::vector<rt::WeakRef<T>>>();
    return empty;
}

// A named component list of a manifest.
class ComponentArray {
public:
    const std::string& TypeName() const { return _typeName; }
    const RefArray<rt::Component>& Componets() const { return _componets; }
    int Length() const { return _componets ? static_cast<int>(_componets->size()) : 0; }
    void SetComponents(std::string typeName, RefArray<rt::Component> componets) {
        _typeName = std::move(typeName);
        _componets = std::move(componets);
    }

private:
    std::string _typeName;  // a type's full name or a free key
    RefArray<rt::Component> _componets;
};

// An attachment point of the model on the cell grid. The mask values beyond
// their defaults belong to the game content.
struct TerrainAttach {
    bool isShow = false;
    rt::Vector3 relativePos;
    std::uint8_t attachCubeMask = 3;
    std::uint8_t attachCellPass = 4;
    std::uint16_t attachMask = 0;

    // The point's position relative to the model turned in quarter turns by
    // the heading rot.y (degrees): headings strictly between 45 and 135 turn
    // it once, 135..225 twice, 225..315 three times; any other heading leaves
    // it unturned, and only then keeps its height. A negative heading is
    // mirrored first (-40 acts as 40), as the placed content expects.
    rt::Vector3 GetPosition(const rt::Vector3& rot, const rt::Vector3& offset) const;
};

// One box of the editor display of the attachment points.
struct AttachGizmo {
    rt::Vector3 center;
    rt::Vector3 size;
    rt::Color color;
};

class Manifest : public rt::Component {
public:
    RT_TYPE_NAME("Engine.Framework.Manifest")

    static constexpr int RENDERE_QUEUE_GEOMETRY = 2000;
    static inline int DYNAMIC_RENDERE_QUEUE_BEGIN = 2100;
    static inline int DYNAMIC_RENDERE_QUEUE_COUNT = 200;
    static inline bool DYNAMIC_RENDER_QUEUE_ENABLE = true;

    static inline std::function<void(Manifest&)> OnManifestAwake;
    static inline std::function<void(Manifest&)> OnManifestEnable;
    static inline std::function<void(Manifest&)> OnManifestDisable;

    static constexpr rt::Color cubeMaskColor{0, 0, 1, 0.5f};
    static constexpr rt::Color cellPassColor{1, 0, 0, 0.5f};
    static constexpr rt::Color maskColor{0, 0, 0, 0.5f};
    // True when the application was not running at the first call.
    static bool IsEditorMode();

    // The object's manifest, or none (also for a none object).
    static Manifest* Get(rt::GameObject* gameObj);
    // Fills the object's manifest (added when missing; every other manifest
    // below it is destroyed) and returns it; none for a none object. An error
    // while collecting is logged and the manifest returned as far as filled.
    static Manifest* Build(rt::GameObject* gameObj);
    // Stores the components of `type` on the model under the type's full
    // name (removing the entry when there are none); true when a manifest
    // was added or an entry stored or removed.
    static bool CollectComponents(rt::GameObject* gameObj, const rt::ComponentType& type,
                                  bool includeInactive);
    template <typename T>
    static bool CollectComponents(rt::GameObject* gameObj, bool includeInactive) {
        return CollectComponents(gameObj, rt::ComponentType::Of<T>(), includeInactive);
    }
    // Stores the given components under a free key (an empty array removes
    // the entry); false for a none object or array or an empty key.
    static bool CollectComponents(rt::GameObject* gameObj,
                                  const RefArray<rt::Component>& components, std::string_view key);

    // The list stored under the key or type, or none.
    RefArray<rt::Component> GetObjectCompnents(std::string_view typeName) const;
    RefArray<rt::Component> GetObjectCompnents(const rt::ComponentType& type) const;

    // The boxes the editor draws for the attachment points (nothing while
    // every display switch is off).
    void CollectAttachGizmos(std::vector<AttachGizmo>& out) const;

    std::unique_ptr<rt::Component> Clone() const override;

    rt::WeakRef<rt::Animator> animator;
    rt::WeakRef<rt::Animation> animation;
    RefArray<rt::Renderer> renderers = EmptyArray<rt::Renderer>();
    RefArray<rt::SkinnedMeshRenderer> skinnedRenderers = EmptyArray<rt::SkinnedMeshRenderer>();
    rt::WeakRef<rt::SkinnedMeshRenderer> casterRenderer;
    rt::WeakRef<rt::LineRenderer> lineRenderer;
    rt::WeakRef<rt::Renderer> ExpressionRenderer;
    rt::WeakRef<rt::Renderer> hairRender;
    RefArray<rt::Collider> colliders = EmptyArray<rt::Collider>();
    RefArray<rt::ParticleSystem> particleSystems = EmptyArray<rt::ParticleSystem>();
    RefArray<rt::TrailRenderer> trailRenderers = EmptyArray<rt::TrailRenderer>();
    // The hierarchy's transforms (the root included), held through their objects.
    RefArray<rt::GameObject> bones = EmptyArray<rt::GameObject>();
    std::vector<TerrainAttach> terrainAttachs;
    std::vector<ComponentArray> componentArray;
    bool Started = false;
    bool lookCubemask = false;
    bool lookCellPass = false;
    bool lookMask = false;
    rt::Vector3 attachOffset;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    void Collect();
    ComponentArray* FindEntry(std::string_view key);
    // Drops entries without a key or with an empty list; true when any went.
    bool PurgeEntries();
};

}  // namespace Engine::Framework
