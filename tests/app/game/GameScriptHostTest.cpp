// The scripting interface from the game code's side: calls made from Lua,
// each observed from C++ (a preference stored, a timer fired on the manual
// clock, a message received, a resource given back, ...); callbacks that
// throw; callbacks and handles whose owner or target is gone.
#include "app/game/GameScriptHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game/PlayerRecordStore.h"
#include "framework/core/MessageDispatcher.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/report/BiManager.h"
#include "framework/util/GameObjectCreator.h"
#include "runtime/GameObject.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using namespace std::chrono_literals;
using Engine::Framework::DelegateReceiveMsg;
using Engine::Framework::MessageDispatcher;
using Engine::Framework::ObjectRef;
using Engine::Framework::PlayerPrefsTool;

// Text assets by path; templates (".prefab") instantiate as empty scene
// objects named after the path. Every call is recorded.
class FakeResources : public IGameResources {
public:
    // Records the call, then answers before returning. The text is passed as a pointer into
    // `texts`, or null for a path that is not there; std::map keeps its elements in place, so the
    // pointer holds as long as the entry does.
    void LoadResource(const std::string& strPath, const OnTextLoaded& onLoaded, bool,
                      bool) override {
        calls.push_back("load " + strPath);
        const auto it = texts.find(strPath);
        onLoaded(strPath, it != texts.end() ? &it->second : nullptr);
    }
    void ReleaseResource(const std::string& strPath) override {
        calls.push_back("release " + strPath);
    }
    void UnLoadResource(const std::string& strPath) override {
        calls.push_back("unload " + strPath);
    }
    // A path without the ".prefab" ending gives null and leaves `made` alone. Otherwise `made`
    // follows the newest instance, and being a weak reference it turns null when that object is
    // destroyed, which is how the tests see a destroy from outside.
    rt::GameObject* Instantiate(const std::string& strPath) override {
        calls.push_back("instantiate " + strPath);
        if (!strPath.ends_with(".prefab")) {
            return nullptr;
        }
        made = &Engine::Framework::GameObjectCreator::New(strPath + "(Clone)", "test");
        return made.Get();
    }
    // Compares whole entries, so the argument is the verb, a space and the path, as in "release
    // text/hello.txt".
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::map<std::string, std::string> texts{{"text/hello.txt", "hello from the archive"}};
    std::vector<std::string> calls;
    rt::WeakRef<rt::GameObject> made;
};

class GameScriptHostTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenDebugLog();
        Step();  // the application is playing from here on
        m_vm = std::make_shared<rt::ScriptVm>();
        GameScriptHost::Options options;
        // Shared with the host, so the tests can still read the recorded calls after the host has
        // shut down.
        options.resources = m_resources;
        options.requestQuit = [this] { ++m_quits; };
        options.gameArgs = {{"moves", "5"}, {"seed", "42"}};
        options.drawScreen = [this](std::string_view text) { m_screen += text; };
        options.isTerminal = [] { return true; };
        m_host = GameScriptHost::Install(*m_vm, std::move(options));
    }

    // Runs a chunk; its failure, with the traceback, is the return value.
    std::string Run(const std::string& code) {
        // "test" is the module name that Lua puts before the line number in error texts; the
        // "test:1:" and "test:4:" expected further down depend on it. Globals a chunk sets are
        // still there for the next chunk of the same test.
        rt::ScriptRef module;
        const rt::Status status = m_vm->LoadModule("test", code + "\nreturn {}", &module);
        m_vm->Release(module);
        return status.message();
    }
    std::string Pref(const std::string& key) { return PlayerPrefsTool::GetString(key); }

    std::shared_ptr<FakeResources> m_resources = std::make_shared<FakeResources>();
    // Declared before m_host and so destroyed after it: the fixture drops its reference to the
    // host first, then the one to the interpreter.
    std::shared_ptr<rt::ScriptVm> m_vm;
    std::shared_ptr<GameScriptHost> m_host;
    int m_quits = 0;
    std::string m_screen;
};

// One call (or a few) from Lua and its effect seen from C++. `then` may
// drive the frame loop or the dispatcher before checking.
struct CallCase {
    const char* name;
    std::string lua;
    // Takes the base fixture because CallTable is declared later. Functions that need its public
    // helpers cast down to CallTable, which holds because the test that runs the table is a
    // CallTable.
    std::function<void(GameScriptHostTest&)> then;
};

// Opens protected members of the fixture to the functions in the table, which are not members and
// could not reach them otherwise.
class CallTable : public GameScriptHostTest {
public:
    using GameScriptHostTest::Pref;
    using GameScriptHostTest::Step;
    std::shared_ptr<FakeResources>& Resources() { return m_resources; }
    int Quits() const { return m_quits; }
    const std::string& Screen() const { return m_screen; }
    GameScriptHost& Host() { return *m_host; }
    std::string Lua(const std::string& code) { return Run(code); }
};

// The cases run one after the other on the same host and interpreter, so a new one must not count
// on a fresh host. Preferences are cleared in between, but receivers are not, so a case that uses
// messages should take a number of its own.
std::vector<CallCase> CallCases() {
    return {
        {"an integer preference", "host.prefs.setInt('level', 7)",
         [](GameScriptHostTest&) { EXPECT_EQ(PlayerPrefsTool::GetInt("level"), 7); }},
        {"a boolean preference is stored as 1", "host.prefs.setBool('sound', true)",
         [](GameScriptHostTest&) {
             EXPECT_EQ(PlayerPrefsTool::GetInt("sound", -1), 1);
             EXPECT_TRUE(PlayerPrefsTool::GetBool("sound"));
         }},
        {"preferences read back typed, with defaults",
         "host.prefs.setFloat('volume', 0.5)\n"
         "host.prefs.setString('name', host.prefs.getString('missing', 'anon') .. "
         "host.prefs.getFloat('volume') .. tostring(host.prefs.has('volume')))\n"
         "host.prefs.delete('volume')",
         [](GameScriptHostTest& t) {
             // The parts are "anon" for the missing key, 0.5 and true. The delete comes after the
             // text was built, so it removes the key without changing the text.
             EXPECT_EQ(static_cast<CallTable&>(t).Pref("name"), "anon0.5true");
             EXPECT_FALSE(PlayerPrefsTool::HasKey("volume"));
         }},
        {"a player record member, the others kept",
         "host.records.set('classic', { maxScore = 120, score = 30 })\n"
         "host.records.set('classic', { score = 40 })\n"
         "host.prefs.setInt('readBack', host.records.get('classic').maxScore)",
         [](GameScriptHostTest&) {
             // The second set passes `score` alone: it turns 30 into 40, while maxScore stays at
             // 120 from the first set.
             const nlohmann::json record = PlayerRecordStore::GetRecordJson("classic");
             EXPECT_EQ(record["maxScore"], 120);
             EXPECT_EQ(record["score"], 40);
             EXPECT_EQ(record["gameReviveNum"], 2) << "initial members stay";
             EXPECT_EQ(record["tileArray"].size(), 64u) << "the record keeps its JSON form";
             EXPECT_EQ(PlayerPrefsTool::GetInt("readBack"), 120);
             const std::string stored =
                 PlayerPrefsTool::GetString(PlayerRecordStore::CLASSIC_RECORD_KEY);
             EXPECT_LT(stored.find("\"saveNum\""), stored.find("\"maxScore\""))
                 << "stored in declaration order, base members first: " << stored;
         }},
        {"a timer after half a second, on the manual clock",
         "host.timer.after(0.5, function() host.prefs.setInt('fired', 1) end)",
         [](GameScriptHostTest& t) {
             auto& c = static_cast<CallTable&>(t);
             // 400 ms is short of the half second; the next 100 ms reach it exactly.
             c.Step(400ms);
             EXPECT_EQ(PlayerPrefsTool::GetInt("fired"), 0);
             c.Step(100ms);
             EXPECT_EQ(PlayerPrefsTool::GetInt("fired"), 1);
             EXPECT_EQ(c.Host().LiveTimers(), 0u) << "a once timer ends when it fired";
         }},
        {"a repeating timer until the code stops it",
         "local n = 0\n"
         "local id\n"
         "id = host.timer.every(0.1, function(self)\n"
         "  n = n + 1 host.prefs.setInt('ticks', n)\n"
         "  if n == 3 then host.prefs.setBool('stopped', host.timer.stop(self)) end\n"
         "end)",
         [](GameScriptHostTest& t) {
             auto& c = static_cast<CallTable&>(t);
             // Six steps leave time for six ticks. The callback stops its own timer on the third,
             // using the id it is handed as `self`, and the count has to stay at 3.
             for (int i = 0; i < 6; ++i) {
                 c.Step(100ms);
             }
             EXPECT_EQ(PlayerPrefsTool::GetInt("ticks"), 3);
             EXPECT_TRUE(PlayerPrefsTool::GetBool("stopped"));
         }},
        {"a callback two frames later",
         "host.timer.frames(2, function() host.prefs.setInt('frames', 1) end)",
         [](GameScriptHostTest& t) {
             auto& c = static_cast<CallTable&>(t);
             // After one frame nothing may have run; after three steps in total it must have.
             c.Step();
             EXPECT_EQ(PlayerPrefsTool::GetInt("frames"), 0);
             c.Step(16ms, 2);
             EXPECT_EQ(PlayerPrefsTool::GetInt("frames"), 1);
         }},
        {"a message sent from C++ reaches the Lua receiver",
         "host.msg.on(1200, function(no, value) host.prefs.setString('got', no .. ':' .. value) "
         "end)",
         [](GameScriptHostTest& t) {
             MessageDispatcher::Instance().DispatchMessage(1200, "hello");
             MessageDispatcher::Instance().DispatchMessage(1200, 5);
             EXPECT_EQ(static_cast<CallTable&>(t).Pref("got"), "1200:5");
         }},
        {"messages sent from Lua, at once and delayed, reach C++",
         "host.msg.send(1300, 'now')\nhost.msg.send(1300, 2.5, 0.5)",
         [](GameScriptHostTest& t) {
             // Registered after the chunk: only the delayed one can arrive.
             std::vector<std::string> got;
             MessageDispatcher::Instance().RegisterMsgCallback(
                 1300, DelegateReceiveMsg([&](int, const ObjectRef& value, const ObjectRef&) {
                     // As gives null when the value is not a double; the "?" then makes the
                     // comparison below fail instead of the program.
                     const double* number = value.As<const double>();
                     got.push_back(number ? std::to_string(*number) : "?");
                 }));
             auto& c = static_cast<CallTable&>(t);
             c.Step(400ms);
             // A delayed message goes out when it is due and the queue is pumped, so the test
             // pumps it twice: at 400 ms, too early for the 0.5 s delay, and at 500 ms.
             MessageDispatcher::Instance().DispatchDelayMessage();
             EXPECT_TRUE(got.empty());
             c.Step(100ms);
             MessageDispatcher::Instance().DispatchDelayMessage();
             EXPECT_EQ(got, std::vector<std::string>{std::to_string(2.5)});
         }},
        {"a text resource loaded and given back",
         "local text = host.res.loadText('text/hello.txt')\n"
         "host.prefs.setString('text', text)\n"
         "host.prefs.setBool('missing', host.res.loadText('text/none.txt') == nil)\n"
         "host.prefs.setBool('released', host.res.release('text/hello.txt'))\n"
         "host.prefs.setBool('again', host.res.release('text/hello.txt'))",
         [](GameScriptHostTest& t) {
             auto& c = static_cast<CallTable&>(t);
             EXPECT_EQ(c.Pref("text"), "hello from the archive");
             EXPECT_TRUE(PlayerPrefsTool::GetBool("missing"));
             EXPECT_TRUE(PlayerPrefsTool::GetBool("released"));
             // The default is true so that a key that was never written cannot pass for the
             // expected false.
             EXPECT_FALSE(PlayerPrefsTool::GetBool("again", true))
                 << "the code gives back only what it holds";
             // Lua asked for two releases, but the host answered the second without passing it on
             // to the resources.
             EXPECT_EQ(c.Resources()->Count("release text/hello.txt"), 1);
             EXPECT_EQ(c.Resources()->Count("release text/none.txt"), 1)
                 << "a failed load keeps no reference";
             EXPECT_EQ(c.Host().HeldResources(), 0u);
         }},
        {"an instance made and destroyed",
         "local id = host.res.instantiate('ui/cell.prefab')\n"
         "host.prefs.setString('name', host.res.name(id))\n"
         "host.prefs.setBool('none', host.res.instantiate('text/hello.txt') == nil)\n"
         "host.prefs.setBool('destroyed', host.res.destroy(id))",
         [](GameScriptHostTest& t) {
             auto& c = static_cast<CallTable&>(t);
             EXPECT_EQ(c.Pref("name"), "ui/cell.prefab(Clone)");
             EXPECT_TRUE(PlayerPrefsTool::GetBool("none"));
             EXPECT_TRUE(PlayerPrefsTool::GetBool("destroyed"));
             // A frame is stepped before the weak reference is read, which leaves time for the
             // destruction to be carried out. The refused text path in the chunk did not touch
             // `made`, so it still followed the cell.
             c.Step();
             EXPECT_EQ(c.Resources()->made.Get(), nullptr);
         }},
        {"an analytics funnel step, once per installation",
         "host.bi.funnel('sample_board_shown', 'board shown')\n"
         "host.bi.funnel('sample_board_shown', 'board shown')",
         [](GameScriptHostTest&) {
             auto& bi = Engine::Framework::BiManager::Instance();
             EXPECT_EQ(bi.QueuedCount(), 1u);
             EXPECT_FALSE(bi.IsNeedSendTechFunnelState("sample_board_shown"));
         }},
        {"the host's arguments",
         "host.prefs.setString('args', host.arg('moves') .. ',' .. host.arg('nope', 'd') .. ',' "
         ".. tostring(host.arg('nope')) .. ',' .. host.args().seed)",
         [](GameScriptHostTest& t) {
             EXPECT_EQ(static_cast<CallTable&>(t).Pref("args"), "5,d,nil,42");
         }},
        {"the screen and quitting",
         "if host.screen.isTerminal() then host.screen.draw('\\27[H board') end\nhost.quit()",
         [](GameScriptHostTest& t) {
             auto& c = static_cast<CallTable&>(t);
             // Lua writes the escape character in decimal, \27, and C++ in hexadecimal, \x1b; both
             // are the same byte.
             EXPECT_EQ(c.Screen(), "\x1b[H board");
             EXPECT_EQ(c.Quits(), 1);
         }},
    };
}

TEST_F(CallTable, EachCallFromLuaHasItsEffectInCpp) {
    for (const CallCase& c : CallCases()) {
        SCOPED_TRACE(c.name);
        // Keys such as 'name' are used by more than one case; without this a value left by an
        // earlier case could satisfy a later check.
        PlayerPrefsTool::DeleteAll();
        // A chunk that fails ends the whole table, while a failed EXPECT inside `then` lets the
        // next case run.
        ASSERT_EQ(Lua(c.lua), "");
        c.then(*this);
    }
    // Checked once, over the cases together: nothing in the table may log an error.
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 0u);
}

TEST_F(GameScriptHostTest, WrongArgumentsAreLuaErrorsInTheCallingCode) {
    // Each row pairs a chunk with a part of the message it must fail with. 1.5 is not whole; 2^40
    // is whole, but 1099511627776 does not fit a 32-bit integer; the table that contains itself is
    // stopped by the depth limit and not followed forever.
    const struct {
        const char* lua;
        const char* error;
    } cases[] = {
        {"host.timer.after('soon', function() end)", "argument 1: a number expected"},
        {"host.timer.after(1)", "argument 2: a function expected"},
        {"host.timer.every(0, function() end)", "a period above 0 seconds expected"},
        {"host.prefs.setInt('k', 1.5)", "argument 2: an integer expected"},
        {"host.prefs.setInt('k', 2^40)", "argument 2: an integer expected"},
        {"host.records.get('hero')", "no player record kind \"hero\""},
        {"host.records.set('classic', { maxScore = 'high' })", "type must be number"},
        {"host.msg.send(1, {})", "a message carries a number, a text or a boolean"},
        {"host.report.event(1, 1, { f = function() end })", "cannot travel inside a table"},
        {"local t = {} t.self = t host.records.set('classic', t)", "nested deeper than"},
        {"host.records.set('classic', { [true] = 1 })", "a table key must be a text or an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lua);
        const std::string error = Run(c.lua);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
    }
    // The rows that call records.set must fail before anything is written.
    EXPECT_FALSE(PlayerPrefsTool::HasKey(PlayerRecordStore::CLASSIC_RECORD_KEY))
        << "a record that does not read is not stored";
}

TEST_F(GameScriptHostTest, ACallbackThatThrowsIsLoggedWithItsTracebackAndOthersStillRun) {
    ASSERT_EQ(Run("local function explode() error('the board broke') end\n"
                  "host.timer.after(0.1, function() explode() end)\n"
                  "host.timer.after(0.1, function() host.prefs.setInt('second', 1) end)\n"
                  "host.msg.on(1400, function() error('receiver broke') end)\n"
                  "host.msg.on(1400, function() host.prefs.setInt('receiver', 1) end)"),
              "");
    Step(100ms);
    Step(100ms);
    MessageDispatcher::Instance().DispatchMessage(1400, 1);
    EXPECT_EQ(PlayerPrefsTool::GetInt("second"), 1);
    EXPECT_EQ(PlayerPrefsTool::GetInt("receiver"), 1);
    EXPECT_TRUE(m_console.Contains("[script] timer callback failed: test:1: the board broke"));
    EXPECT_TRUE(m_console.Contains("'explode'")) << "the traceback names the function";
    EXPECT_TRUE(m_console.Contains("[script] message receiver failed: test:4: receiver broke"));
}

TEST_F(GameScriptHostTest, NothingTheCodeRegisteredOutlivesTheHost) {
    // The same text is loaded twice on purpose: the host counts references, not paths, hence 2
    // held and two releases at the shutdown. The instance's id goes into a global, so the Lua side
    // still has it when the host shuts down.
    ASSERT_EQ(Run("host.timer.after(0.5, function() host.prefs.setInt('timer', 1) end)\n"
                  "host.timer.every(0.1, function() host.prefs.setInt('repeat', 1) end)\n"
                  "host.msg.on(1500, function() host.prefs.setInt('message', 1) end)\n"
                  "host.res.loadText('text/hello.txt')\n"
                  "host.res.loadText('text/hello.txt')\n"
                  "keep = host.res.instantiate('ui/cell.prefab')"),
              "");
    EXPECT_EQ(m_host->LiveTimers(), 2u);
    EXPECT_EQ(m_host->LiveReceivers(), 1u);
    EXPECT_EQ(m_host->HeldResources(), 2u);

    m_host->Shutdown();  // the entry module was released
    EXPECT_EQ(m_resources->Count("release text/hello.txt"), 2) << "both references go back";
    // One second is past both timers, the one at 0.5 s and the repeating one at 0.1 s. HasKey then
    // tells that neither callback ran even once.
    Step(1s);
    MessageDispatcher::Instance().DispatchMessage(1500, 1);
    EXPECT_FALSE(PlayerPrefsTool::HasKey("timer"));
    EXPECT_FALSE(PlayerPrefsTool::HasKey("repeat"));
    EXPECT_FALSE(PlayerPrefsTool::HasKey("message"));
    EXPECT_EQ(m_resources->made.Get(), nullptr) << "the instance it made is destroyed";

    // The Lua functions outlast the shutdown, but refuse with an error that names the call.
    const std::string error = Run("host.timer.after(1, function() end)");
    EXPECT_NE(error.find("host.timer.after: the game module was released"), std::string::npos)
        << error;

    // The host itself gone: the scheduler and the dispatcher hold nothing of it.
    m_host.reset();
    Step(1s);
    MessageDispatcher::Instance().DispatchMessage(1500, 1);
    EXPECT_FALSE(PlayerPrefsTool::HasKey("message"));
}

TEST_F(GameScriptHostTest, AHandleWhoseTargetWentReadsAsGone) {
    // Both ids are globals, as a later chunk has to ask about them.
    ASSERT_EQ(Run("cell = host.res.instantiate('ui/cell.prefab')\n"
                  "once = host.timer.after(0.1, function() end)"),
              "");
    Engine::Framework::GameObjectCreator::Destroy(m_resources->made.Get());  // not by the code
    // The 0.1 s timer runs out during these steps, so its id is spent as well, without the code
    // having stopped it.
    Step(100ms);
    Step(100ms);
    ASSERT_EQ(m_resources->made.Get(), nullptr);
    // Six answers joined without separators: alive false, name nil, destroy false, active false,
    // stop false, and alive false again for 12345, an id that belongs to nothing.
    ASSERT_EQ(Run("host.prefs.setString('seen', tostring(host.res.alive(cell)) .. "
                  "tostring(host.res.name(cell)) .. tostring(host.res.destroy(cell)) .. "
                  "tostring(host.timer.active(once)) .. tostring(host.timer.stop(once)) .. "
                  "tostring(host.res.alive(12345)))"),
              "");
    EXPECT_EQ(Pref("seen"), "falsenilfalsefalsefalsefalse");
}

TEST_F(GameScriptHostTest, ACallbackKeptByCppAfterTheInterpreterWentIsHarmless) {
    std::shared_ptr<rt::ScriptFunction> kept;
    // Adds host.keep to the interpreter, so that a Lua function can be carried out of its chunk
    // into C++. std::get throws when the argument is not a function, so `kept` is set by a proper
    // call or not at all.
    m_vm->SetHostCall("keep", [&](const rt::ScriptValues& args) {
        kept = std::get<std::shared_ptr<rt::ScriptFunction>>(args.at(0));
        return rt::ScriptValues{};
    });
    ASSERT_EQ(Run("host.keep(function() host.prefs.setInt('called', 1) end)"), "");
    ASSERT_TRUE(kept->Call().ok());
    EXPECT_EQ(PlayerPrefsTool::GetInt("called"), 1);
    m_host.reset();
    m_vm.reset();
    // With the interpreter gone, `kept` still exists as a C++ object: it must report that it is
    // dead and answer a call with a failed status whose text says "gone".
    EXPECT_FALSE(kept->IsAlive());
    const rt::Status status = kept->Call();
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find("gone"), std::string::npos);
    kept.reset();  // and its release touches no freed state (ASan)
}

}  // namespace

namespace {

TEST_F(GameScriptHostTest, LiveTimersAreCappedAndAllStopInOnePassAtShutdown) {
    // The loop fills the host up to the limit, and pcall turns the refusal of one more into values
    // the chunk can store. Stopping timer 1 relies on the first id handed out being 1; that leaves
    // 4095, and the last `after` brings the count back to the 4096 checked below.
    const std::string error =
        Run("for i = 1, " + std::to_string(GameScriptHost::kMaxLiveTimers) +
            " do host.timer.every(1, function() host.prefs.setInt('fired', 1) end) end\n"
            "local ok, why = pcall(host.timer.after, 1, function() end)\n"
            "host.prefs.setString('refused', tostring(ok) .. ' ' .. why)\n"
            "host.timer.stop(1)\n"
            "host.prefs.setBool('again', host.timer.after(1, function() end) ~= nil)");
    ASSERT_EQ(error, "");
    EXPECT_NE(Pref("refused").find("false"), std::string::npos) << Pref("refused");
    // The number is written out here, so changing kMaxLiveTimers needs a change in this text as
    // well.
    EXPECT_NE(Pref("refused").find("at most 4096 timers may be held at once"), std::string::npos)
        << Pref("refused");
    EXPECT_TRUE(PlayerPrefsTool::GetBool("again")) << "a stopped timer makes room";
    EXPECT_EQ(m_host->LiveTimers(), GameScriptHost::kMaxLiveTimers);

    m_host->Shutdown();
    // Two seconds would be enough for the one-second timers to fire, had one been left.
    Step(2s);
    EXPECT_FALSE(PlayerPrefsTool::HasKey("fired")) << "none of them fires after the shutdown";
}

TEST_F(GameScriptHostTest, ReceiversAndInstancesHeldAtOnceAreBounded) {
    // `make` is pasted into the chunk three times: in the filling loop, in the call that must be
    // refused and in the one after `letGo`. It has to be an expression whose value is neither nil
    // nor false on success, or the closing assert fails. `letGo` uses `last`, the result of the
    // loop's final round.
    const struct {
        const char* what;
        std::string make;   // one more of them
        std::string letGo;  // frees one made by `make` (its result is `last`)
        std::size_t limit;
    } cases[] = {
        {"message receivers", "host.msg.on(1700, function() end)", "host.msg.off(last)",
         GameScriptHost::kMaxReceivers},
        {"instances", "host.res.instantiate('ui/cell.prefab')", "host.res.destroy(last)",
         GameScriptHost::kMaxInstances},
    };
    // Both rows run on the same host, so the second works only because the two limits are counted
    // apart.
    for (const auto& c : cases) {
        const std::string error =
            Run("local last\nfor i = 1, " + std::to_string(c.limit) + " do last = " + c.make +
                " end\nlocal ok, why = pcall(function() return " + c.make +
                " end)\n"
                "assert(not ok, 'one more is refused')\n"
                "host.prefs.setString('why', why)\n" +
                c.letGo +
                "\n"
                "assert(" +
                c.make + ", 'room again once one is let go')");
        EXPECT_EQ(error, "") << c.what;
        // The expected message is built from the limit and `what`, so `what` has to match the
        // host's own wording.
        EXPECT_NE(Pref("why").find("at most " + std::to_string(c.limit) + " " + c.what +
                                   " may be held at once"),
                  std::string::npos)
            << Pref("why");
    }
}

TEST_F(GameScriptHostTest, DelayedMessagesWaitingAtOnceAreBounded) {
    const std::string limit = std::to_string(GameScriptHost::kMaxDelayedMessages);
    // A minute's delay keeps the messages waiting while the chunk runs. The immediate one passes
    // at the limit because it does not wait; the last delayed one raises the error that Run
    // returns.
    const std::string error = Run("for i = 1, " + limit +
                                  " do host.msg.send(1600, i, 60) end\n"
                                  "host.msg.send(1600, 0)  -- an immediate one still goes\n"
                                  "host.msg.send(1600, 0, 60)");
    EXPECT_NE(error.find("at most " + limit + " delayed messages may be held at once"),
              std::string::npos)
        << error;
    // Neither the immediate message nor the refused one is in the count.
    EXPECT_EQ(MessageDispatcher::Instance().DelayedCount(), GameScriptHost::kMaxDelayedMessages);
    // 61 s is past the 60 s delay. Draining the queue also leaves nothing waiting in a dispatcher
    // that is shared through Instance().
    clock().Advance(61s);  // they are delivered (and gone) once due
    MessageDispatcher::Instance().DispatchDelayMessage();
    EXPECT_EQ(MessageDispatcher::Instance().DelayedCount(), 0u);
}

TEST_F(GameScriptHostTest, PreferenceWritesAreBoundedAndARefusalIsToldToTheCode) {
    const std::string maxText = std::to_string(GameScriptHost::kMaxPrefTextBytes);
    const std::string maxKey = std::to_string(GameScriptHost::kMaxPrefKeyBytes);
    // A refusal here is an answer of false and not an error, unlike the limits on timers and
    // receivers, so the chunk can go on. `big` has exactly the permitted length and one more
    // character is too many; the key is one byte over its own limit. The loop asks for forty
    // full-length values, more than the store takes, while the small writes after it still fit.
    ASSERT_EQ(Run("local big = string.rep('x', " + maxText +
                  ")\n"
                  "assert(host.prefs.setString('fits', big) == true)\n"
                  "assert(host.prefs.setString('too long', big .. 'x') == false)\n"
                  "assert(host.prefs.setInt(string.rep('k', " +
                  maxKey +
                  " + 1), 1) == false)\n"
                  "assert(host.prefs.setBool('flag', true) and host.prefs.setFloat('f', 1.5))\n"
                  "local stored = 0\n"
                  "for i = 1, 40 do\n"
                  "  if host.prefs.setString('slot' .. i, big) then stored = stored + 1 end\n"
                  "end\n"
                  "host.prefs.setInt('stored', stored)\n"
                  "assert(host.prefs.setString('fits', 'small') == true, 'overwriting shrinks')"),
              "");
    EXPECT_FALSE(PlayerPrefsTool::HasKey("too long"));
    EXPECT_EQ(Pref("fits"), "small");
    const int stored = PlayerPrefsTool::GetInt("stored");
    // Together the two bounds admit 11 to 15 stored slots out of the forty asked for, with 'fits'
    // already holding a full-length text.
    EXPECT_GT(stored, 10);
    EXPECT_LT(stored, 16) << "the whole store stops near its limit";
    EXPECT_LE(PlayerPrefsTool::StoredBytes(), GameScriptHost::kMaxPrefStoreBytes);
    // The refusal is logged as well as answered with false.
    EXPECT_TRUE(m_console.Contains("the preferences would exceed their limit"));
}

}  // namespace
