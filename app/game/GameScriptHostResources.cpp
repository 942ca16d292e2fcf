// host.res: resources loaded, held and given back, and scene instances made from them.
#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/GameObject.h"

using game_script::Integer;
using game_script::One;
using game_script::RefuseBeyond;
using game_script::Text;
using rt::ScriptValue;
using rt::ScriptValues;

namespace {

// Binds host.res to the game's resource seam and keeps two records: m_heldResources counts the
// text references held for each path, and m_instances maps numbers to weak references to scene
// objects. Text loads are synchronous because the callback writes into a local of the calling
// function, which is read as soon as LoadResource returns. A loaded text stays held until
// res.release or Shutdown gives it back. Instances are not owned here, so one destroyed elsewhere
// simply reads as gone.
constexpr bool kSync = true;
constexpr bool kFromResources = false;

}  // namespace

void GameScriptHost::BindResources(rt::ScriptVm& vm) {
    Set(vm, "res.loadText", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string path = Text(args, 0);
        // The optional tells an empty text from a failed load: the first returns "" and is held,
        // the second returns nil and is not.
        std::optional<std::string> text;
        host.m_options.resources->LoadResource(
            path,
            [&](const std::string&, const std::string* bytes) {
                if (bytes != nullptr) {
                    text = *bytes;
                }
            },
            kSync, kFromResources);
        if (!text) {
            // Nothing for the code to hold: the reference the load took goes back now.
            host.m_options.resources->ReleaseResource(path);
            return One(std::monostate{});
        }
        // Loading one path twice makes its count 2, and it then takes two res.release calls to let
        // it go.
        ++host.m_heldResources[path];
        return One(std::move(*text));
    });
    Set(vm, "res.release", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string path = Text(args, 0);
        const auto it = host.m_heldResources.find(path);
        if (it == host.m_heldResources.end()) {
            return One(false);  // not the code's to give back
        }
        // Erasing at zero makes the next release return false: a count of 2 goes to 1, then the
        // entry disappears.
        if (--it->second == 0) {
            host.m_heldResources.erase(it);
        }
        host.m_options.resources->ReleaseResource(path);
        return One(true);
    });
    Set(vm, "res.instantiate", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string path = Text(args, 0);
        // Dead entries are swept only when the limit is reached. If 10 of 4096 objects have gone,
        // the sweep leaves 4086 and the call goes through.
        if (host.m_instances.size() >= kMaxInstances) {
            std::erase_if(host.m_instances,
                          [](const auto& entry) { return entry.second.Get() == nullptr; });
        }
        // Comes before Instantiate, so a refused call creates no object that nobody tracks.
        RefuseBeyond(host.m_instances.size(), kMaxInstances, "instances");
        rt::GameObject* object = host.m_options.resources->Instantiate(path);
        if (object == nullptr) {
            return One(std::monostate{});
        }
        const std::int64_t id = host.m_nextId++;
        host.m_instances[id] = rt::WeakRef<rt::GameObject>(object);
        return One(id);
    });
    Set(vm, "res.alive", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_instances.find(Integer(args, 0));
        // An entry outlives an object destroyed elsewhere, so both the number and the weak
        // reference are checked.
        return One(it != host.m_instances.end() && it->second.Get() != nullptr);
    });
    Set(vm, "res.name", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_instances.find(Integer(args, 0));
        if (it == host.m_instances.end() || it->second.Get() == nullptr) {
            return One(std::monostate{});
        }
        return One(it->second.Get()->name());
    });
    Set(vm, "res.destroy", [](GameScriptHost& host, const ScriptValues& args) {
        const auto it = host.m_instances.find(Integer(args, 0));
        if (it == host.m_instances.end()) {
            return One(false);
        }
        rt::GameObject* object = it->second.Get();
        // The pointer is taken first, since erasing invalidates the iterator. The entry goes even
        // when the object has already gone, and the call then returns false.
        host.m_instances.erase(it);
        if (object == nullptr) {
            return One(false);
        }
        Engine::Framework::GameObjectCreator::Destroy(object);
        return One(true);
    });
}
