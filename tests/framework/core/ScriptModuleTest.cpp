// A Lua object driven as a module: every IModule call reaches the object in
// order with its argument, a failing call is logged with its traceback and
// the next frame still runs.
#include "framework/core/ScriptModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

// Records every call as "Name(arg)" through host.note.
constexpr const char* kRecorder = R"lua(
local Recorder = {}
Recorder.__index = Recorder
function Recorder.new() return setmetatable({}, Recorder) end
local function note(name)
  return function(self, arg) host.note(name .. "(" .. tostring(arg) .. ")") end
end
for _, name in ipairs({"Release", "OnChangeModuleFinished", "OnSceneLoaded", "Update", "LateUpdate",
                       "FixedUpdate", "OnApplicationFocus", "OnApplicationPause", "OnApplicationQuit",
                       "OnDrawGizmos", "OnGUI"}) do
  Recorder[name] = note(name)
end
function Recorder:Init(done) host.note("Init") done() end
local Faulty = {}
function Faulty.new() return Faulty end
function Faulty.Init() end
function Faulty.Update(self, dt)
  local function rule() error("rule broken at " .. dt) end
  rule()
end
local Partial = { new = function() return { Init = function() end } end }
return { Test = { Recorder = Recorder, Faulty = Faulty, Partial = Partial } }
)lua";

// Each test gets its own script VM with the kRecorder code loaded. What Lua passes to host.note is
// collected in m_calls in calling order, so a test can compare the whole sequence at once.
class ScriptModuleTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenDebugLog();
        m_vm = std::make_shared<rt::ScriptVm>();
        // The text is copied into a std::string because a string_view owns nothing and may not
        // outlast the call.
        m_vm->SetHostFunction("note",
                              [this](std::string_view text) { m_calls.emplace_back(text); });
        ASSERT_TRUE(m_vm->LoadModule("modules.lua", kRecorder, &m_code).ok());
    }
    void TearDown() override {
        // The code reference is given back while m_vm still exists and before the base fixture
        // shuts down.
        m_vm->Release(m_code);
        EngineFixture::TearDown();
    }
    rt::ScriptRef Create(const std::string& type) {
        rt::ScriptRef object;
        // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void.
        // On failure the test goes on with whatever object holds, and the type name appears in the
        // message.
        EXPECT_TRUE(m_vm->CreateObject(m_code, type, &object).ok()) << type;
        return object;
    }

    std::shared_ptr<rt::ScriptVm> m_vm;
    rt::ScriptRef m_code;
    std::vector<std::string> m_calls;
};

TEST_F(ScriptModuleTest, EveryCallReachesTheLuaObjectWithItsArgument) {
    const rt::ScriptRef object = Create("Test.Recorder");
    ASSERT_TRUE(ScriptModule::IsModule(*m_vm, object, nullptr));
    ScriptModule module(m_vm, object, "Test.Recorder");
    EXPECT_FALSE(module.Inited());
    int finished = 0;
    // The Lua Init calls done() itself, so finished is already 1 when Init returns.
    // OnChangeModuleFinished is a separate call made further down.
    module.Init([&] { ++finished; });
    EXPECT_TRUE(module.Inited());
    // These steps are exact binary fractions, so Lua prints them short, as in "0.25". A value such
    // as 0.1f would widen to a double and print as 0.10000000149012.
    module.Update(0.25f);
    module.LateUpdate(0.5f);
    module.FixedUpdate(0.125f);
    module.OnApplicationFocus(false);
    module.OnApplicationPause(true);
    module.OnChangeModuleFinished();
    module.OnSceneLoaded();
    module.OnApplicationQuit();
    module.OnDrawGizmos();
    module.OnGUI();
    module.Release();
    EXPECT_FALSE(module.Inited());
    EXPECT_EQ(finished, 1);
    // Calls without an argument show "nil", because Lua fills a missing parameter with nil before
    // note turns it into text.
    EXPECT_EQ(m_calls,
              (std::vector<std::string>{"Init", "Update(0.25)", "LateUpdate(0.5)",
                                        "FixedUpdate(0.125)", "OnApplicationFocus(false)",
                                        "OnApplicationPause(true)", "OnChangeModuleFinished(nil)",
                                        "OnSceneLoaded(nil)", "OnApplicationQuit(nil)",
                                        "OnDrawGizmos(nil)", "OnGUI(nil)", "Release(nil)"}));
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 0u);
}

TEST_F(ScriptModuleTest, AFailingCallIsLoggedWithItsTracebackAndTheNextFrameRuns) {
    ScriptModule module(m_vm, Create("Test.Faulty"), "Test.Faulty");
    // An empty completion callback is accepted here; Faulty.Init ignores its argument.
    module.Init({});
    module.Update(1.0f);
    module.Update(2.0f);
    const auto lines = m_console.Lines();
    std::vector<std::string> errors;
    for (const auto& line : lines) {
        if (line.type == rt::LogType::Error) {
            errors.push_back(line.text);
        }
    }
    // One error for each Update: the second proves that the first failure did not stop the module
    // from being called again.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("[script] Test.Faulty:Update failed: modules.lua:"), std::string::npos)
        << errors[0];
    // Matching just the start of the number lets this pass whether Lua writes the float as "1" or
    // "1.0".
    EXPECT_NE(errors[0].find("rule broken at 1"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
    // The quoted name of the inner local function can come only from the traceback, which must
    // therefore be taken before the Lua stack unwinds.
    EXPECT_NE(errors[0].find("'rule'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("rule broken at 2"), std::string::npos) << errors[1];
}

TEST_F(ScriptModuleTest, AModuleNeedsInitAndUpdate) {
    std::string missing;
    EXPECT_FALSE(ScriptModule::IsModule(*m_vm, Create("Test.Partial"), &missing));
    // Partial has Init but no Update, and the name of the absent function is reported.
    EXPECT_EQ(missing, "Update");
    // Faulty defines just Init and Update and still qualifies, so the other calls are optional.
    EXPECT_TRUE(ScriptModule::IsModule(*m_vm, Create("Test.Faulty"), &missing));
    // An empty reference is answered with false. Init is reported and not Update, so the required
    // names are checked in that order and the first one absent is given.
    EXPECT_FALSE(ScriptModule::IsModule(*m_vm, rt::ScriptRef{}, &missing));
    EXPECT_EQ(missing, "Init");
}

}  // namespace
}  // namespace Engine::Framework
