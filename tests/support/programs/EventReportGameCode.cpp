// The game code's run of the event report manager in a process of its own,
// for tests of what survives a restart. Its folders, game server, CA and clock
// come from the parent test through the environment:
//   VESK_EVENT_ROOT    folder holding shipped/, writable/ and appdata/
//   VESK_EVENT_SERVER  base address of the game server
//   VESK_EVENT_CA      extra CA file for the server's certificate
//   VESK_EVENT_UTC     the manual clock's UTC milliseconds at the start
//   VESK_EVENT_PHASE   "fail": send one hot-update report and run until the
//                      server's refusals leave it cached; anything else: run
//                      until the cache is replayed and every answer has arrived
// Exits with 0 when the phase reached its end, 1 (with a reason on stderr) if not.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/HttpSettings.h"
#include "framework/net/WebRequestManager.h"
#include "framework/report/EventReportManager.h"
#include "framework/report/ServerNetManager.h"
#include "runtime/Engine.h"
#include "runtime/Reachability.h"
#include "tests/support/EventReportServices.h"
#include "tests/support/StepUntil.h"

namespace {

using namespace std::chrono_literals;
using namespace Engine::Framework;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int Failed(const char* reason) {
    std::fprintf(stderr, "event report game code: %s\n", reason);
    return 1;
}

void UseFolders(rt::Engine& engine, const std::string& root) {
    rt::Application& app = engine.application();
    app.streamingAssetsPath = root + "/shipped";
    app.persistentDataPath = root + "/writable";
    app.dataPath = root + "/appdata";
}

// Each failed answer first, then the 5 s to its retry: time moves only while
// nothing is in flight, so no request runs into its time-out.
int RunUntilCached(rt::Engine& engine, EventReportManager& manager) {
    manager.SendHotUpdateReport("1.0.7", 4);
    for (int attempt = 0; attempt < 3 && manager.CachedEvents().empty(); ++attempt) {
        if (!vesk::test::StepUntil([&] {
                vesk::test::EventReportFrame();
                return manager.WaitingRetryCount() == 1 || !manager.CachedEvents().empty();
            })) {
            return Failed("no retry was planned and nothing was cached");
        }
        engine.clock().Advance(5s);
    }
    return manager.CachedEvents().size() == 1 ? 0 : Failed("the event was not cached once");
}

int RunUntilReplayed(EventReportManager& manager) {
    if (!vesk::test::StepUntil([&] {
            vesk::test::EventReportFrame();
            return manager.CachedEvents().empty() &&
                   Net::ServerNetManager::Instance().QueuedCount() == 0;
        })) {
        return Failed("the cache was not replayed");
    }
    // The last answer has arrived and its callback has run.
    if (!vesk::test::StepUntil([] {
            const auto& requests = Net::WebRequestManager::Instance();
            return requests.QueuedCount() == 0 && requests.InFlightCount() == 0;
        })) {
        return Failed("a request is still in flight");
    }
    return 0;
}

}  // namespace

int main() {
    const std::string root = Setting("VESK_EVENT_ROOT");
    if (root.empty()) {
        return Failed("VESK_EVENT_ROOT is not set");
    }
    rt::Engine& engine = rt::Engine::Get();
    engine.clock().SetManual(true);
    engine.clock().SetUtcMillis(std::atoll(Setting("VESK_EVENT_UTC").c_str()));
    UseFolders(engine, root);
    rt::HttpSettings::SetExtraCaFile(Setting("VESK_EVENT_CA"));
    rt::Reachability::Force(rt::NetworkReachability::ReachableViaLocalAreaNetwork);
    vesk::test::StartEventReportServices(Setting("VESK_EVENT_SERVER"));
    EventReportManager& manager = EventReportManager::Instance();
    manager.Init();
    const int result = Setting("VESK_EVENT_PHASE") == "fail" ? RunUntilCached(engine, manager)
                                                             : RunUntilReplayed(manager);
    engine.loop().Quit();
    return result;
}
