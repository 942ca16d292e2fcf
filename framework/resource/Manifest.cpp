/*
 * Gathers what a model's hierarchy contains into weak-handle lists on one component, so that later
 * readers need no search. Build finds or adds that component, destroys the others below it and
 * runs Collect, which searches the hierarchy kind by kind and passes the results through Assign,
 * so that an unchanged list stays the same shared array. The two CollectComponents forms maintain
 * separate named lists in componentArray, with FindEntry locating an entry and PurgeEntries
 * dropping empty ones. The remaining code turns attachment points into editor boxes, copies
 * content data and forwards lifecycle events to the static hooks.
 */
#include "framework/resource/Manifest.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {
namespace {

// Compares position by position, so the same objects in another order count as different. A stored
// handle whose object is gone also counts as different, which makes the caller replace a list that
// has gone stale.
template <typename T, typename U>
bool SameObjects(const std::vector<rt::WeakRef<T>>& stored, const std::vector<U*>& found) {
    if (stored.size() != found.size()) {
        return false;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!stored[i].Is(found[i]) || stored[i].Get() == nullptr) {
            return false;
        }
    }
    return true;
}

// Replaces `list` only when the found objects differ from the stored ones.
template <typename T, typename U>
void Assign(RefArray<T>& list, const std::vector<U*>& found) {
    // The null test must come first, because SameObjects dereferences the list. Returning here
    // leaves the shared pointer untouched, so a reader can detect "no change" by comparing arrays.
    if (list && SameObjects(*list, found)) {
        return;
    }
    if (found.empty()) {
        list = EmptyArray<T>();
        return;
    }
    // The new array is filled completely before it is published. Anyone still holding the old
    // array keeps it unmodified.
    auto fresh = std::make_shared<std::vector<rt::WeakRef<T>>>();
    fresh->reserve(found.size());
    for (U* object : found) {
        fresh->emplace_back(object);
    }
    list = std::move(fresh);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    // The size test guards the subtraction, which is unsigned and would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Walks depth first with each parent ahead of its children, so the root is the first element. A
// child marked for destruction is skipped together with its whole subtree; the root itself is not
// tested.
void CollectObjects(rt::GameObject& root, std::vector<rt::GameObject*>& out) {
    out.push_back(&root);
    for (rt::Transform* child : root.transform().children()) {
        if (!child->gameObject().IsDestroyRequested()) {
            CollectObjects(child->gameObject(), out);
        }
    }
}

template <typename T>
T* First(const rt::GameObject& root) {
    std::vector<T*> all;
    root.GetComponentsInChildren(all, true);
    return all.empty() ? nullptr : all.front();
}

}  // namespace

// Adds offset and relativePos, then swaps or negates x and z according to the quarter turn. With a
// sum of (1, 5, 2), a heading of 90 gives (2, 0, -1), 180 gives (-1, 0, -2), 270 gives (-2, 0, 1),
// and 0 gives (1, 5, 2).
rt::Vector3 TerrainAttach::GetPosition(const rt::Vector3& rot, const rt::Vector3& offset) const {
    float heading = rot.y;
    if (heading > 360.0f) {
        heading = std::fmod(heading, 360.0f);
    }
    if (heading < -360.0f) {
        // fmod keeps the sign of its first argument, so -400 gives -40 and the negation makes it
        // 40. That is the same mirroring the next step applies to headings between -360 and 0.
        heading = -std::fmod(heading, 360.0f);
    }
    if (heading > -360.0f && heading < 0.0f) {
        heading = 360.0f - heading;  // mirrors: -40 becomes 400, then 40
        if (heading > 360.0f) {
            heading -= 360.0f;
        }
    }
    const rt::Vector3& p = relativePos;
    const rt::Vector3& o = offset;
    // The bounds are exclusive, so headings of exactly 45, 135, 225 or 315 match no branch and
    // fall through to the unturned result.
    if ((heading > 45.0f && heading < 135.0f) || heading == 90.0f) {
        return {o.z + p.z, 0.0f, -o.x - p.x};
    }
    if ((heading > 135.0f && heading < 225.0f) || heading == 180.0f) {
        return {-o.x - p.x, 0.0f, -o.z - p.z};
    }
    if ((heading > 225.0f && heading < 315.0f) || heading == 270.0f) {
        return {-o.z - p.z, 0.0f, o.x + p.x};
    }
    return {o.x + p.x, o.y + p.y, o.z + p.z};
}

bool Manifest::IsEditorMode() {
    // The static local fixes the answer at the first call. A later change of the playing state
    // does not alter it, and with it whether OnEnable and OnDisable reach their hooks.
    static const bool editorMode = !rt::Engine::Get().application().isPlaying();
    return editorMode;
}

Manifest* Manifest::Get(rt::GameObject* gameObj) {
    return gameObj != nullptr ? gameObj->GetComponent<Manifest>() : nullptr;
}

Manifest* Manifest::Build(rt::GameObject* gameObj) {
    if (gameObj == nullptr) {
        return nullptr;
    }
    Manifest* manifest = Get(gameObj);
    if (manifest == nullptr) {
        manifest = &gameObj->AddComponent<Manifest>();
    }
    // One manifest per model.
    std::vector<Manifest*> all;
    gameObj->GetComponentsInChildren(all, true);
    for (Manifest* other : all) {
        if (other != manifest) {
            rt::Destroy(other);
        }
    }
    // Collect writes its fields in stages, so an exception leaves the earlier ones updated and the
    // later ones as they were. If the collider search throws, for example, the renderer lists are
    // new while colliders, particles, trails and bones keep their previous contents.
    try {
        manifest->Collect();
    } catch (const std::exception& e) {
        LogUtils::LogError(e.what());
    }
    return manifest;
}

void Manifest::Collect() {
    rt::GameObject& root = gameObject();
    animator = First<rt::Animator>(root);
    // A root whose name contains "_noanim" anywhere gets no animation reference, even when such a
    // component exists. The animator field is not affected by the marker.
    animation =
        root.name().find("_noanim") == std::string::npos ? First<rt::Animation>(root) : nullptr;

    std::vector<rt::Renderer*> allRenderers;
    root.GetComponentsInChildren(allRenderers, true);
    std::vector<rt::Renderer*> drawn;
    std::vector<rt::SkinnedMeshRenderer*> skinned;
    rt::SkinnedMeshRenderer* caster = nullptr;
    rt::LineRenderer* line = nullptr;
    rt::Renderer* expression = nullptr;
    rt::Renderer* hair = nullptr;
    for (rt::Renderer* r : allRenderers) {
        auto* asSkinned = dynamic_cast<rt::SkinnedMeshRenderer*>(r);
        // The exact type name is compared before the static_cast, which would be invalid on
        // another renderer kind. This test precedes the shadow check, so a shadows-only line
        // renderer is recorded too.
        if (line == nullptr && r->TypeName() == rt::LineRenderer::StaticTypeName()) {
            line = static_cast<rt::LineRenderer*>(r);
        }
        // Shadows-only renderers stay out of both renderer lists and cannot become the expression
        // or hair renderer. The first skinned one among them becomes the caster.
        if (r->shadowCastingMode == rt::ShadowCastingMode::ShadowsOnly) {
            if (caster == nullptr && asSkinned != nullptr) {
                caster = asSkinned;
            }
            continue;
        }
        drawn.push_back(r);
        if (asSkinned != nullptr) {
            skinned.push_back(asSkinned);
        }
        const std::string& name = r->gameObject().name();
        // The last match wins here and for hair, whereas line and caster keep the first. A name
        // ending in "_headgear" does not end in "_head", so one renderer cannot fill both roles.
        if (EndsWith(name, "_head") || EndsWith(name, "_head_low")) {
            expression = r;
        }
        if (EndsWith(name, "_headgear") || EndsWith(name, "_headgear_low")) {
            hair = r;
        }
    }
    Assign(renderers, drawn);
    Assign(skinnedRenderers, skinned);
    // The single references are assigned even when nothing was found, so a rebuild clears a
    // reference whose renderer no longer qualifies.
    casterRenderer = caster;
    lineRenderer = line;
    ExpressionRenderer = expression;
    hairRender = hair;

    std::vector<rt::Collider*> foundColliders;
    root.GetComponentsInChildren(foundColliders, true);
    Assign(colliders, foundColliders);
    std::vector<rt::ParticleSystem*> foundParticles;
    root.GetComponentsInChildren(foundParticles, true);
    Assign(particleSystems, foundParticles);
    std::vector<rt::TrailRenderer*> foundTrails;
    root.GetComponentsInChildren(foundTrails, true);
    Assign(trailRenderers, foundTrails);
    std::vector<rt::GameObject*> objects;
    CollectObjects(root, objects);
    Assign(bones, objects);
}

// The returned pointer goes into the componentArray vector, so adding or purging entries can
// invalidate it.
ComponentArray* Manifest::FindEntry(std::string_view key) {
    for (ComponentArray& entry : componentArray) {
        if (entry.TypeName() == key) {
            return &entry;
        }
    }
    return nullptr;
}

bool Manifest::PurgeEntries() {
    const std::size_t before = componentArray.size();
    std::erase_if(componentArray, [](const ComponentArray& entry) {
        // Length counts handles, not living objects, so an entry whose components have all been
        // destroyed stays until it is collected again.
        return entry.TypeName().empty() || entry.Length() == 0;
    });
    return componentArray.size() != before;
}

bool Manifest::CollectComponents(rt::GameObject* gameObj, const rt::ComponentType& type,
                                 bool includeInactive) {
    if (gameObj == nullptr || type.IsNone()) {
        return false;
    }
    bool changed = false;
    Manifest* manifest = Get(gameObj);
    if (manifest == nullptr) {
        manifest = &gameObj->AddComponent<Manifest>();
        changed = true;
    }
    std::vector<rt::Component*> found;
    rt::GetComponentsInChildren(*gameObj, type, includeInactive, found);
    const std::string key(type.FullName());
    ComponentArray* entry = manifest->FindEntry(key);
    // The null checks run before the dereference. An entry that still matches is left alone, so
    // its array stays the same for those who hold it.
    if (entry == nullptr || !entry->Componets() || !SameObjects(*entry->Componets(), found)) {
        if (entry == nullptr) {
            manifest->componentArray.emplace_back();
            entry = &manifest->componentArray.back();
        }
        // The list starts null, so Assign always fills it, with the shared empty array when
        // nothing was found. PurgeEntries below then removes such an entry, which is how a type
        // that has vanished from the model loses its list.
        RefArray<rt::Component> list;
        Assign(list, found);
        entry->SetComponents(key, std::move(list));
        changed = true;
    }
    return manifest->PurgeEntries() || changed;
}

bool Manifest::CollectComponents(rt::GameObject* gameObj, const RefArray<rt::Component>& components,
                                 std::string_view key) {
    if (gameObj == nullptr || !components || key.empty()) {
        return false;
    }
    Manifest* manifest = Get(gameObj);
    if (manifest == nullptr) {
        manifest = &gameObj->AddComponent<Manifest>();
    }
    ComponentArray* entry = manifest->FindEntry(key);
    if (components->empty()) {
        std::erase_if(manifest->componentArray,
                      [&](const ComponentArray& e) { return e.TypeName() == key; });
    } else if (entry == nullptr) {
        manifest->componentArray.emplace_back();
        // Only the shared pointer is passed on, so the entry and the caller refer to the same
        // array.
        manifest->componentArray.back().SetComponents(std::string(key), components);
    } else if (entry->Length() != static_cast<int>(components->size()) ||
               !std::equal(components->begin(), components->end(), entry->Componets()->begin(),
                           [](const auto& a, const auto& b) {
                               // The lengths were compared first, so the stored range is long
                               // enough, and since the incoming list is not empty the stored array
                               // cannot be null. A dead handle in the new list counts as a
                               // difference.
                               return a.Is(b.Get()) && a.Get() != nullptr;
                           })) {
        entry->SetComponents(std::string(key), components);
    }
    manifest->PurgeEntries();
    return true;
}

RefArray<rt::Component> Manifest::GetObjectCompnents(std::string_view typeName) const {
    if (typeName.empty()) {
        return nullptr;
    }
    for (const ComponentArray& entry : componentArray) {
        if (entry.TypeName() == typeName) {
            // The caller receives shared ownership of the array, so it stays readable after the
            // entry is replaced or removed. Individual handles in it can still go dead.
            return entry.Componets();
        }
    }
    return nullptr;
}

RefArray<rt::Component> Manifest::GetObjectCompnents(const rt::ComponentType& type) const {
    return type.IsNone() ? nullptr : GetObjectCompnents(type.FullName());
}

void Manifest::CollectAttachGizmos(std::vector<AttachGizmo>& out) const {
    if (!lookCubemask && !lookCellPass && !lookMask) {
        return;
    }
    const rt::Vector3 size{2.0f, 0.2f, 2.0f};
    const rt::Vector3 modelPos = transform().position();
    const rt::Vector3 heading = transform().rotation().eulerAngles();
    for (const TerrainAttach& attach : terrainAttachs) {
        const rt::Vector3 center = modelPos + attach.GetPosition(heading, attachOffset);
        // The values 3, 4 and 0 tested here are the defaults in TerrainAttach, so a point with
        // untouched masks draws nothing. The boxes are 0.2 high and each kind is raised by a
        // further 0.2, so one point's boxes stack instead of overlapping.
        if (attach.attachCubeMask != 3 && lookCubemask) {
            out.push_back({center, size, cubeMaskColor});
        }
        if (attach.attachCellPass != 4 && lookCellPass) {
            out.push_back({center + rt::Vector3{0, 0.2f, 0}, size, cellPassColor});
        }
        if (attach.attachMask != 0 && lookMask) {
            out.push_back({center + rt::Vector3{0, 0.4f, 0}, size, maskColor});
        }
    }
}

// Started and the named lists keep their initial values in the copy, as do the collected
// references. A new field holding content data must be added here by hand or copies will lose it.
std::unique_ptr<rt::Component> Manifest::Clone() const {
    auto copy = std::make_unique<Manifest>();
    copy->terrainAttachs = terrainAttachs;
    copy->lookCubemask = lookCubemask;
    copy->lookCellPass = lookCellPass;
    copy->lookMask = lookMask;
    copy->attachOffset = attachOffset;
    copy->SetEnabled(enabled());
    return copy;
}

void Manifest::Awake() {
    // The hook is tested because calling an empty std::function throws. Unlike the enable and
    // disable hooks, this one also fires in editor mode.
    if (OnManifestAwake) {
        OnManifestAwake(*this);
    }
}

void Manifest::OnEnable() {
    if (!IsEditorMode() && OnManifestEnable) {
        OnManifestEnable(*this);
    }
}

void Manifest::OnDisable() {
    if (!IsEditorMode() && OnManifestDisable) {
        OnManifestDisable(*this);
    }
}

void Manifest::Start() {
    Started = true;
}

}  // namespace Engine::Framework
