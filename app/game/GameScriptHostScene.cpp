// host.scene: what the game code may do with the scene objects it made
// (host.res.instantiate) and their children: lay them out, colour them, set
// their texts, show and hide them, and hear the person's clicks and keys
// (UiInput). Every id names an object the code made or found below one; an
// id whose object has gone reads as gone (nil or false), never as another
// object. The handlers go with the host (StopScene).
#include <cmath>
#include <map>
#include <stdexcept>

#include "app/game/GameScriptHost.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UiInput.h"

using rt::ScriptValue;
using rt::ScriptValues;

// Scene state that lives from BindScene to StopScene. Objects are held weakly, so neither a found
// id nor a click handler keeps an object alive; functions are held strongly until they are
// replaced or this state is dropped.
struct GameScriptHost::SceneState {
    struct ClickTarget {
        rt::WeakRef<rt::GameObject> object;
        std::shared_ptr<rt::ScriptFunction> function;
    };
    std::map<std::int64_t, rt::WeakRef<rt::GameObject>> found;  // ids from scene.find
    std::map<std::int64_t, ClickTarget> clicks;                 // by the object's id
    // Empty until scene.onKey is called. There is one slot, so a later call replaces the earlier
    // function.
    std::shared_ptr<rt::ScriptFunction> onKey;
};

namespace {

// The argument `i` as a T; a Lua error naming `what` otherwise.
template <typename T>
const T& Arg(const ScriptValues& args, std::size_t i, const char* what) {
    // The variant must hold exactly T: an integer does not pass as a double, which is why FloatArg
    // tries the integer first. The reference returned points into `args` and is valid only as long
    // as they are.
    if (i < args.size()) {
        if (const T* value = std::get_if<T>(&args[i])) {
            return *value;
        }
    }
    // Indexes count from 0 here and from 1 in the message: a missing path at i = 1 reads "argument
    // 2: a child path expected".
    throw std::invalid_argument("argument " + std::to_string(i + 1) + ": " + what + " expected");
}

float FloatArg(const ScriptValues& args, std::size_t i, float fallback) {
    // A missing argument and an explicit nil both give the fallback; a value of another type still
    // throws below.
    if (i >= args.size() || std::holds_alternative<std::monostate>(args[i])) {
        return fallback;
    }
    // Whole numbers may arrive as integers, so 1 and 1.0 must both be accepted.
    if (const auto* integer = std::get_if<std::int64_t>(&args[i])) {
        return static_cast<float>(*integer);
    }
    return static_cast<float>(Arg<double>(args, i, "a number"));
}

ScriptValues Result(ScriptValue value) {
    ScriptValues values;
    values.push_back(std::move(value));
    return values;
}

// A member {x, y} of a layout record; unchanged when absent.
void ReadPair(const nlohmann::json& record, const char* key, rt::Vector2& out) {
    const auto it = record.find(key);
    if (it == record.end()) {
        return;
    }
    // The shape is checked before the elements are read, and `out` is written only at the end, so
    // a bad pair throws with the old value still in place.
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
        throw std::invalid_argument(std::string("rect: ") + key + " must be {x, y}");
    }
    // Narrowed to float before the finite test, so that a number such as 1e300, finite as a double
    // but too large for a float, is refused as well.
    const rt::Vector2 value{(*it)[0].get<float>(), (*it)[1].get<float>()};
    // A layout of infinities or NaN has no pixels to land on.
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
        throw std::invalid_argument(std::string("rect: ") + key + " must be finite");
    }
    out = value;
}

}  // namespace

rt::GameObject* GameScriptHost::SceneObject(std::int64_t id) const {
    // An instantiated id is settled here: when its object has gone the answer is null, without a
    // look into the found ids.
    if (const auto it = m_instances.find(id); it != m_instances.end()) {
        return it->second.Get();
    }
    if (m_scene) {
        if (const auto it = m_scene->found.find(id); it != m_scene->found.end()) {
            return it->second.Get();
        }
    }
    return nullptr;
}

// The host must already be owned by a shared_ptr, because the input handlers below take
// weak_from_this(); without an owner their lock() would give null and input would be dropped.
// Binding starts with a fresh SceneState, so ids and handlers of an earlier one do not carry over.
void GameScriptHost::BindScene(rt::ScriptVm& vm) {
    m_scene = std::make_shared<SceneState>();
    // Captured by value in the callbacks, since they outlive this call. It throws when the
    // argument is not an integer and gives null when the id is unknown or its object has gone.
    const auto object = [](const GameScriptHost& host, const ScriptValues& args) {
        return host.SceneObject(Arg<std::int64_t>(args, 0, "an object id"));
    };
    Set(vm, "scene.find", [object](GameScriptHost& host, const ScriptValues& args) {
        rt::GameObject* parent = object(host, args);
        // Read before the parent is tested, so a wrong path argument throws even when the parent
        // has gone.
        const std::string& path = Arg<std::string>(args, 1, "a child path");
        rt::Transform* child = parent != nullptr ? parent->transform().Find(path) : nullptr;
        if (child == nullptr) {
            return Result(std::monostate{});
        }
        // Each successful find takes a new id, also for a child found before: two finds of one
        // child give two ids for the same object. The counter is shared with the timers, so a
        // timer id never equals a found id.
        const std::int64_t id = host.m_nextId++;
        host.m_scene->found[id] = rt::WeakRef<rt::GameObject>(&child->gameObject());
        return Result(id);
    });
    Set(vm, "scene.attach", [object](GameScriptHost& host, const ScriptValues& args) {
        rt::GameObject* child = object(host, args);
        rt::GameObject* parent = host.SceneObject(Arg<std::int64_t>(args, 1, "a parent id"));
        if (child == nullptr || parent == nullptr || child == parent) {
            return Result(false);
        }
        // An object never goes below itself.
        for (const rt::Transform* t = &parent->transform(); t != nullptr; t = t->parent()) {
            if (t == &child->transform()) {
                return Result(false);
            }
        }
        child->transform().SetParent(&parent->transform(), false);
        return Result(true);
    });
    Set(vm, "scene.rect", [object](GameScriptHost& host, const ScriptValues& args) {
        rt::GameObject* target = object(host, args);
        const nlohmann::json& record = Arg<nlohmann::json>(args, 1, "a layout record");
        if (target == nullptr) {
            return Result(false);
        }
        // An object without a RectTransform gets one on its first layout, even if the record then
        // names no pair.
        rt::RectTransform* rect = target->GetComponent<rt::RectTransform>();
        if (rect == nullptr) {
            rect = &target->AddComponent<rt::RectTransform>();
        }
        // Absent members keep their values, so a record with only "pivot" moves nothing else.
        ReadPair(record, "anchorMin", rect->anchorMin);
        ReadPair(record, "anchorMax", rect->anchorMax);
        ReadPair(record, "offsetMin", rect->offsetMin);
        ReadPair(record, "offsetMax", rect->offsetMax);
        ReadPair(record, "pivot", rect->pivot);
        return Result(true);
    });
    Set(vm, "scene.color", [object](GameScriptHost& host, const ScriptValues& args) {
        rt::GameObject* target = object(host, args);
        rt::Image* image = target != nullptr ? target->GetComponent<rt::Image>() : nullptr;
        if (image == nullptr) {
            return Result(false);
        }
        // All four numbers are read before the assignment, so a wrong argument leaves the old
        // colour. With only an id and 1, 0, 0 given, index 4 is past the end and the last
        // component becomes 1.
        image->color = {FloatArg(args, 1, 0.0f), FloatArg(args, 2, 0.0f), FloatArg(args, 3, 0.0f),
                        FloatArg(args, 4, 1.0f)};
        return Result(true);
    });
    Set(vm, "scene.text", [object](GameScriptHost& host, const ScriptValues& args) {
        rt::GameObject* target = object(host, args);
        rt::Text* text = target != nullptr ? target->GetComponent<rt::Text>() : nullptr;
        if (text == nullptr) {
            return Result(false);
        }
        text->text = Arg<std::string>(args, 1, "a text");
        return Result(true);
    });
    Set(vm, "scene.show", [object](GameScriptHost& host, const ScriptValues& args) {
        rt::GameObject* target = object(host, args);
        const bool shown = Arg<bool>(args, 1, "a boolean");
        rt::SetShown(target, shown);
        // Tells whether the object still exists, not whether its visibility changed.
        return Result(target != nullptr);
    });
    Set(vm, "scene.onClick", [object](GameScriptHost& host, const ScriptValues& args) {
        const std::int64_t id = Arg<std::int64_t>(args, 0, "an object id");
        rt::GameObject* target = object(host, args);
        auto function = Arg<std::shared_ptr<rt::ScriptFunction>>(args, 1, "a function");
        if (target == nullptr) {
            return Result(false);
        }
        // Keyed by id, so a second call with the same id replaces the function, while another id
        // for the same object adds a separate entry; DeliverClick then takes the lowest id.
        host.m_scene->clicks[id] = {rt::WeakRef<rt::GameObject>(target), std::move(function)};
        return Result(true);
    });
    Set(vm, "scene.onKey", [](GameScriptHost& host, const ScriptValues& args) {
        host.m_scene->onKey = Arg<std::shared_ptr<rt::ScriptFunction>>(args, 0, "a function");
        return ScriptValues{};
    });
    Set(vm, "scene.hasPlayer", [](GameScriptHost&, const ScriptValues&) {
        return Result(rt::UiInput::Get().playerPresent());
    });
    Set(vm, "scene.inWindow",
        [](GameScriptHost&, const ScriptValues&) { return Result(rt::UiInput::Get().inWindow()); });
    // The key handler comes first, the click handler second. Both hold the host weakly: UiInput
    // must not keep it alive, and input after its end finds no host and is ignored.
    rt::UiInput::Get().SetHandlers(
        [weak = weak_from_this()](std::string_view key) {
            if (const auto host = weak.lock()) {
                host->DeliverKey(key);
            }
        },
        [weak = weak_from_this()](rt::GameObject& clicked) {
            if (const auto host = weak.lock()) {
                host->DeliverClick(clicked);
            }
        });
}

void GameScriptHost::DeliverClick(rt::GameObject& clicked) {
    if (m_shutDown || !m_scene) {
        return;
    }
    // The innermost object with a handler, from the one under the pointer up.
    for (const rt::Transform* t = &clicked.transform(); t != nullptr; t = t->parent()) {
        // The click target may be a child without a handler, such as a label in a button: the
        // label matches no entry, its parent does, and the button's id is passed on. An entry
        // whose object has gone gives null and cannot match. The search stops at the first match,
        // so outer handlers do not run.
        for (const auto& [id, target] : m_scene->clicks) {
            if (target.object.Get() == &t->gameObject()) {
                // A copy that keeps the function alive during the call: the script may set a new
                // handler for this id, or the scene may be stopped. Nothing in the map is touched
                // after the call.
                const std::shared_ptr<rt::ScriptFunction> function = target.function;
                RunCallback(*function, {ScriptValue(id)}, "scene click");
                return;
            }
        }
    }
}

void GameScriptHost::DeliverKey(std::string_view key) {
    if (m_shutDown || !m_scene || !m_scene->onKey) {
        return;
    }
    // Copied for the same reason as in DeliverClick: the function may replace itself through
    // scene.onKey while it runs.
    const std::shared_ptr<rt::ScriptFunction> function = m_scene->onKey;
    RunCallback(*function, {ScriptValue(std::string(key))}, "scene key");
}

void GameScriptHost::StopScene() {
    // A host without scene state leaves the shared UiInput handlers alone, and a second call does
    // nothing. The handlers go first, so no input is sent to a host whose state is being dropped.
    if (m_scene) {
        rt::UiInput::Get().SetHandlers({}, {});
        m_scene.reset();
    }
}
