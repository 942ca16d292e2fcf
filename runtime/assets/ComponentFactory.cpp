/*
 * Builds components from JSON templates by type name. Create looks up the builder registered for
 * the name and hands it the fields; the per-type functions in RegisterRuntimeTypes then copy
 * values in through ComponentFields. Each Read leaves its target alone when the key is absent and
 * adds to a shared warning when the value has the wrong type, so one bad field does not stop the
 * rest. Create logs the collected warning once per component.
 */
#include "runtime/assets/ComponentFactory.h"

#include "runtime/Engine.h"
#include "base/NoDestructor.h"
#include "runtime/assets/AssetSystem.h"
#include "runtime/audio/AudioSource.h"
#include "runtime/components/Animator.h"
#include "runtime/components/Collider.h"
#include "runtime/components/ParticleSystem.h"
#include "runtime/components/Renderer.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/Toggle.h"

namespace rt {
namespace {

// A template names its clip by resource path; the clip's archive is open by
// then (the loader opens an archive's dependencies before reading from it).
AudioClipPtr FindOpenClip(const std::string& path) {
    // The first open archive containing the path decides. If its asset cannot be read or is not an
    // audio clip, later archives are not tried. LoadAsset is the synchronous form, so creating an
    // audio source may read from the archive on the spot.
    for (const AssetArchivePtr& archive : Engine::Get().assets().OpenArchives()) {
        if (archive->Contains(path)) {
            if (const auto asset = AssetCast<AudioClipAsset>(archive->LoadAsset(path))) {
                return asset->clip();
            }
            break;
        }
    }
    Engine::Get().console().LogWarning("AudioSource: the clip " + path +
                                       " is in no open archive; the player has no clip");
    return nullptr;
}

}  // namespace

const nlohmann::json* ComponentFields::Find(std::string_view key) const {
    // Anything but a JSON object counts as having no fields, so every Read then keeps the default.
    // The returned pointer refers into the JSON itself and is valid only as long as that is.
    if (!m_fields.is_object()) {
        return nullptr;
    }
    const auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : &*it;
}

bool ComponentFields::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

// Gathers all complaints in one string, for example "field 'speed' is not a number; field 'loop'
// is not a boolean".
void ComponentFields::Wrong(std::string_view key, const char* expected) {
    if (!m_warning.empty()) {
        m_warning += "; ";
    }
    m_warning += "field '" + std::string(key) + "' is not " + expected;
}

void ComponentFields::Read(std::string_view key, bool& out) {
    if (const auto* v = Find(key)) {
        // The casts to void give both branches of the conditional the same type; the assignment's
        // own type would not match that of Wrong.
        v->is_boolean() ? void(out = v->get<bool>()) : Wrong(key, "a boolean");
    }
}

void ComponentFields::Read(std::string_view key, int& out) {
    if (const auto* v = Find(key)) {
        // The range is checked at 64 bits before narrowing, so 3000000000 is reported and not
        // wrapped. A value written as 5.0 is a floating-point number in JSON terms and is refused
        // too.
        if (v->is_number_integer() && v->get<std::int64_t>() >= INT32_MIN &&
            v->get<std::int64_t>() <= INT32_MAX) {
            out = static_cast<int>(v->get<std::int64_t>());
        } else {
            Wrong(key, "a 32-bit integer");
        }
    }
}

void ComponentFields::Read(std::string_view key, float& out) {
    if (const auto* v = Find(key)) {
        // Integers are accepted here as well, so a template may write 2 for 2.0.
        v->is_number() ? void(out = v->get<float>()) : Wrong(key, "a number");
    }
}

void ComponentFields::Read(std::string_view key, std::string& out) {
    if (const auto* v = Find(key)) {
        v->is_string() ? void(out = v->get<std::string>()) : Wrong(key, "a string");
    }
}

namespace {

// Checks every element before the caller converts one, because get<float> throws on a string or
// null. A bad array therefore leaves the target wholly unchanged.
bool NumberArray(const nlohmann::json& v, std::size_t minSize, std::size_t maxSize) {
    if (!v.is_array() || v.size() < minSize || v.size() > maxSize) {
        return false;
    }
    for (const auto& e : v) {
        if (!e.is_number()) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ComponentFields::Read(std::string_view key, Vector2& out) {
    if (const auto* v = Find(key)) {
        if (NumberArray(*v, 2, 2)) {
            out = Vector2((*v)[0].get<float>(), (*v)[1].get<float>());
        } else {
            Wrong(key, "an array of 2 numbers");
        }
    }
}

void ComponentFields::Read(std::string_view key, Vector3& out) {
    if (const auto* v = Find(key)) {
        if (NumberArray(*v, 3, 3)) {
            out = Vector3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
        } else {
            Wrong(key, "an array of 3 numbers");
        }
    }
}

void ComponentFields::Read(std::string_view key, Color& out) {
    if (const auto* v = Find(key)) {
        if (NumberArray(*v, 3, 4)) {
            // Alpha is optional: [1, 0.5, 0] gives alpha 1. The colour is replaced as a whole, so
            // a three-number array does not keep the component's earlier alpha.
            out = Color((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
                        v->size() == 4 ? (*v)[3].get<float>() : 1.0f);
        } else {
            Wrong(key, "an array of 3 or 4 numbers");
        }
    }
}

ComponentFactory& ComponentFactory::Get() {
    // Created on first use, and the constructor registers the runtime types, so they are present
    // before a caller can look one up or add its own.
    static NoDestructor<ComponentFactory> factory;
    return *factory;
}

ComponentFactory::ComponentFactory() {
    RegisterRuntimeTypes();
}

void ComponentFactory::Register(std::string typeName, Builder builder) {
    // Registering a name again replaces the earlier builder, which lets a caller override a
    // runtime type.
    m_builders[std::move(typeName)] = std::move(builder);
}

bool ComponentFactory::Has(std::string_view typeName) const {
    return m_builders.find(typeName) != m_builders.end();
}

std::vector<std::string> ComponentFactory::TypeNames() const {
    std::vector<std::string> names;
    names.reserve(m_builders.size());
    for (const auto& [name, builder] : m_builders) {
        names.push_back(name);
    }
    return names;
}

std::unique_ptr<Component> ComponentFactory::Create(std::string_view typeName,
                                                    const nlohmann::json& fields) const {
    const auto it = m_builders.find(typeName);
    // An unknown type costs only this component: the caller gets null and must skip it.
    if (it == m_builders.end()) {
        Engine::Get().console().LogWarning("The component type '" + std::string(typeName) +
                                           "' is not registered; the component is left out");
        return nullptr;
    }
    std::string warning;
    // A warning does not discard the component; it is returned with the faulty fields at their
    // defaults.
    std::unique_ptr<Component> component = it->second(fields, warning);
    if (!warning.empty()) {
        Engine::Get().console().LogWarning("Component '" + std::string(typeName) + "': " + warning);
    }
    return component;
}

void ComponentFactory::RegisterRuntimeTypes() {
    // Fields shared by the renderer types. The builders below capture this lambda by value, since
    // they outlive this function and a reference to a local would dangle.
    auto renderer = [](Renderer& r, ComponentFields& f) {
        f.Read("receiveShadows", r.receiveShadows);
        f.Read("sortingOrder", r.sortingOrder);
        f.Read("renderQueue", r.renderQueue);
        f.Read("materialName", r.materialName);
    };
    auto collider = [](Collider& c, ComponentFields& f) { f.Read("isTrigger", c.isTrigger); };
    Register<Text>([](Text& t, ComponentFields& f) {
        f.Read("text", t.text);
        f.Read("fontSize", t.fontSize);
        f.Read("color", t.color);
    });
    Register<Image>([](Image& i, ComponentFields& f) {
        f.Read("spriteName", i.spriteName);
        f.Read("color", i.color);
        // Values behind a setter go through a local that starts at the component's current value.
        // If the field is absent or wrong, the setter simply gets that value back.
        float fill = i.fillAmount();
        f.Read("fillAmount", fill);
        i.SetFillAmount(fill);
    });
    Register<RectTransform>([](RectTransform& r, ComponentFields& f) {
        f.Read("anchorMin", r.anchorMin);
        f.Read("anchorMax", r.anchorMax);
        f.Read("offsetMin", r.offsetMin);
        f.Read("offsetMax", r.offsetMax);
        f.Read("pivot", r.pivot);
    });
    Register<Button>([](Button& b, ComponentFields& f) { f.Read("interactable", b.interactable); });
    Register<Toggle>([](Toggle& t, ComponentFields& f) {
        bool on = t.isOn();
        f.Read("isOn", on);
        t.SetIsOn(on);
    });
    Register<Slider>([](Slider& s, ComponentFields& f) {
        // All four values are read before any is applied, so the order of keys in the template
        // does not matter. The range and the whole-number mode are set ahead of the value, which
        // thus meets the template's limits and not the defaults. For {"maxValue": 10, "value": 7}
        // the minimum keeps its default, SetRange gets that and 10, and 7 is applied last.
        float min = s.minValue();
        float max = s.maxValue();
        float value = s.value();
        bool whole = s.wholeNumbers();
        f.Read("minValue", min);
        f.Read("maxValue", max);
        f.Read("wholeNumbers", whole);
        f.Read("value", value);
        s.SetRange(min, max);
        s.SetWholeNumbers(whole);
        s.SetValueWithoutNotify(value);
    });
    Register<MeshRenderer>([renderer](MeshRenderer& r, ComponentFields& f) {
        // The same ComponentFields object serves the shared and the type's own fields, so
        // complaints from both end up in one warning.
        renderer(r, f);
        f.Read("meshName", r.meshName);
    });
    Register<SkinnedMeshRenderer>([renderer](SkinnedMeshRenderer& r, ComponentFields& f) {
        renderer(r, f);
        f.Read("meshName", r.meshName);
        f.Read("rootBoneName", r.rootBoneName);
    });
    Register<LineRenderer>([renderer](LineRenderer& r, ComponentFields& f) {
        renderer(r, f);
        f.Read("startWidth", r.startWidth);
        f.Read("endWidth", r.endWidth);
    });
    Register<TrailRenderer>([renderer](TrailRenderer& r, ComponentFields& f) {
        renderer(r, f);
        f.Read("time", r.time);
        f.Read("minVertexDistance", r.minVertexDistance);
    });
    Register<BoxCollider>([collider](BoxCollider& c, ComponentFields& f) {
        collider(c, f);
        f.Read("center", c.center);
        f.Read("size", c.size);
    });
    Register<SphereCollider>([collider](SphereCollider& c, ComponentFields& f) {
        collider(c, f);
        f.Read("center", c.center);
        f.Read("radius", c.radius);
    });
    Register<CapsuleCollider>([collider](CapsuleCollider& c, ComponentFields& f) {
        collider(c, f);
        f.Read("center", c.center);
        f.Read("radius", c.radius);
        f.Read("height", c.height);
    });
    Register<Animator>([](Animator& a, ComponentFields& f) {
        f.Read("controllerName", a.controllerName);
        f.Read("speed", a.speed);
        f.Read("applyRootMotion", a.applyRootMotion);
    });
    Register<Animation>([](Animation& a, ComponentFields& f) {
        f.Read("clipName", a.clipName);
        f.Read("playAutomatically", a.playAutomatically);
    });
    Register<ParticleSystem>([](ParticleSystem& p, ComponentFields& f) {
        f.Read("duration", p.duration);
        f.Read("loop", p.loop);
        f.Read("playOnAwake", p.playOnAwake);
    });
    Register<AudioSource>([](AudioSource& a, ComponentFields& f) {
        std::string clipPath;
        f.Read("clip", clipPath);
        // A missing, empty or mistyped clip path leaves the source's clip untouched. A path that
        // names no usable clip passes null to SetClip, after FindOpenClip has logged its own
        // warning.
        if (!clipPath.empty()) {
            a.SetClip(FindOpenClip(clipPath));
        }
        // As with the slider, these locals start from the source's current settings, so absent
        // fields are written back unchanged. The playOnAwake field is public and is read directly.
        bool loop = a.loop();
        float pitch = a.pitch();
        float volume = a.volume();
        bool ignore = a.ignoreListenerVolume();
        f.Read("loop", loop);
        f.Read("pitch", pitch);
        f.Read("volume", volume);
        f.Read("playOnAwake", a.playOnAwake);
        f.Read("ignoreListenerVolume", ignore);
        a.SetLoop(loop);
        a.SetPitch(pitch);
        a.SetVolume(volume);
        a.SetIgnoreListenerVolume(ignore);
    });
}

}  // namespace rt
