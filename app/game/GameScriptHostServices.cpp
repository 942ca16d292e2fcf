// host.text, host.bi, host.arg and host.screen: texts, analytics, the host's arguments and the
// screen.
#include <unistd.h>

#include <cstdio>

#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "framework/data/I18NTools.h"
#include "framework/report/BiManager.h"
#include "framework/report/EventReportManager.h"
#include "framework/util/LogUtils.h"

using game_script::At;
using game_script::Int32;
using game_script::None;
using game_script::One;
using game_script::Table;
using game_script::Text;
using rt::ScriptValue;
using rt::ScriptValues;

void GameScriptHost::BindServices(rt::ScriptVm& vm) {
    Set(vm, "data.text", [](GameScriptHost&, const ScriptValues& args) {
        return One(Engine::Framework::I18NTools::GetStrById(Int32(args, 0)));
    });
    Set(vm, "bi.funnel", [](GameScriptHost&, const ScriptValues& args) {
        Engine::Framework::BiManager::Instance().SendAppTechFunnelMsg(Text(args, 0), Text(args, 1));
        return None();
    });
    // The third argument is a table and goes out as its JSON text.
    Set(vm, "report.event", [](GameScriptHost&, const ScriptValues& args) {
        Engine::Framework::EventReportManager::Instance().SendLogEventRequest(
            Int32(args, 0), Int32(args, 1), Table(args, 2).dump());
        return None();
    });
    Set(vm, "arg", [](GameScriptHost& host, const ScriptValues& args) {
        // Presence decides, not the value: a key found in gameArgs wins over the second argument,
        // which otherwise comes back as the script gave it.
        const auto it = host.m_options.gameArgs.find(Text(args, 0));
        if (it != host.m_options.gameArgs.end()) {
            return One(it->second);
        }
        return One(At(args, 1));
    });
    Set(vm, "args", [](GameScriptHost& host, const ScriptValues&) {
        // Starts as an object, because a default json is null and a launch without arguments would
        // then not give a table.
        nlohmann::json all = nlohmann::json::object();
        for (const auto& [key, value] : host.m_options.gameArgs) {
            all[key] = value;
        }
        return One(std::move(all));
    });
    Set(vm, "screen.isTerminal", [](GameScriptHost& host, const ScriptValues&) {
        // A function in the options takes precedence, so an embedder can answer for its own
        // screen; otherwise standard output is asked, and isatty returns 1 only for a terminal.
        return One(host.m_options.isTerminal ? host.m_options.isTerminal()
                                             : ::isatty(STDOUT_FILENO) == 1);
    });
    Set(vm, "screen.draw", [](GameScriptHost& host, const ScriptValues& args) {
        const std::string text = Text(args, 0);
        // With a drawScreen option nothing is written to standard output.
        if (host.m_options.drawScreen) {
            host.m_options.drawScreen(text);
        } else {
            // Written by length, so zero bytes inside the text do not cut it short, and no line
            // end is added. Standard output may be buffered, so without the flush a text lacking a
            // line end could stay unseen.
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        }
        return None();
    });
}
