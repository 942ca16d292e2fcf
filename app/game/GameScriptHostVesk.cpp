// host.vesk: the framework facade, initialised for the game code and released with the host.
#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/resource/VeskMain.h"
#include "framework/util/LogUtils.h"

using game_script::None;
using game_script::Number;
using game_script::One;
using rt::ScriptValue;
using rt::ScriptValues;

void GameScriptHost::BindVesk(rt::ScriptVm& vm) {
    using Engine::Framework::VeskMain;
    Set(vm, "vesk.init", [](GameScriptHost& host, const ScriptValues&) {
        VeskMain::Init();
        // Set only after Init has returned, so an exception from it leaves the flag as it was.
        host.m_veskInited = true;
        return None();
    });
    Set(vm, "vesk.tick", [](GameScriptHost&, const ScriptValues& args) {
        VeskMain::Tick(static_cast<float>(Number(args, 0)));
        return None();
    });
    Set(vm, "vesk.release", [](GameScriptHost& host, const ScriptValues&) {
        // Release is called only while the framework is initialised, so a repeated vesk.release
        // does not reach it again; the host's flag is cleared either way.
        if (VeskMain::Inited()) {
            VeskMain::Release();
        }
        host.m_veskInited = false;
        return None();
    });
    // Asks the framework itself, not the flag this host keeps.
    Set(vm, "vesk.inited",
        [](GameScriptHost&, const ScriptValues&) { return One(VeskMain::Inited()); });
}
