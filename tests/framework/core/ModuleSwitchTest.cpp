/*
 * Checks how SwitchModule passes a module and its finish callback to the function installed with
 * SetModuleSwitch, and what happens when none is installed. Ownership travels in a unique_ptr, so
 * a module that nobody takes is destroyed on the way, which CountedModule reports through its
 * counter.
 */
#include "framework/core/ModuleSwitch.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

// Counts its own destruction so a dropped module can be told from a kept one.
class CountedModule final : public ModuleBase {
public:
    explicit CountedModule(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedModule() override { ++m_destroyed; }
    bool Inited() const override { return m_inited; }
    void Init(std::function<void()> /*onChangeFinishEvent*/) override { m_inited = true; }
    void Release() override { m_inited = false; }

private:
    int& m_destroyed;
    bool m_inited = false;
};

class ModuleSwitchTest : public vesk::test::EngineFixture {
protected:
    void TearDown() override {
        // The first test installs a lambda that captures its locals by reference. Clearing it
        // keeps later tests from calling into them, and the second test depends on starting with
        // no switch.
        SetModuleSwitch({});
        EngineFixture::TearDown();
    }
};

TEST_F(ModuleSwitchTest, TheInstalledSwitchReceivesTheModuleAndItsCallback) {
    std::unique_ptr<IModule> received;
    bool finished = false;
    SetModuleSwitch([&](std::unique_ptr<IModule> module, std::function<void()> onFinish) {
        received = std::move(module);
        onFinish();
    });
    int destroyed = 0;
    SwitchModule(std::make_unique<CountedModule>(destroyed), [&] { finished = true; });
    EXPECT_NE(received, nullptr);
    EXPECT_TRUE(finished);
    EXPECT_EQ(destroyed, 0);
}

TEST_F(ModuleSwitchTest, WithoutASwitchTheModuleIsDroppedUninitialisedAndLogged) {
    OpenDebugLog();
    int destroyed = 0;
    // The callback fails the test if it runs at all, since a module that was not started cannot
    // finish.
    SwitchModule(std::make_unique<CountedModule>(destroyed), [] { FAIL() << "never started"; });
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(m_console.Contains("nothing runs modules"));
}

}  // namespace
}  // namespace Engine::Framework
