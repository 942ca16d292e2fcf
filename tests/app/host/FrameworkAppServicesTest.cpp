/*
 * Checks that the framework's application services pass work on to the real coroutine, message and
 * resource systems. Each test makes its own services object, then moves frames or the clock by
 * hand to see when the work happens.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/host/AppServices.h"
#include "framework/core/MessageDispatcher.h"
#include "framework/resource/ResourceManagerBasic.h"
#include "runtime/assets/AssetSystem.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using namespace std::chrono_literals;

class FrameworkAppServicesTest : public vesk::test::EngineFixture {};

// The first step runs inside StartCopyRoutine itself, the second one frame later. Two more frames
// show that neither repeats.
TEST_F(FrameworkAppServicesTest, CopyRoutineRunsItsSecondStepAtTheNextFrame) {
    std::unique_ptr<IAppServices> services = MakeFrameworkAppServices();
    Step();
    std::vector<int> steps;
    services->StartCopyRoutine([&] { steps.push_back(1); }, [&] { steps.push_back(2); });
    EXPECT_EQ(steps, std::vector<int>{1});
    Step();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
    Step(16ms, 2);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(FrameworkAppServicesTest, DispatchDelayMessageDeliversDueMessages) {
    std::unique_ptr<IAppServices> services = MakeFrameworkAppServices();
    auto& dispatcher = Engine::Framework::MessageDispatcher::Instance();
    int received = 0;
    dispatcher.RegisterMsgCallback(5, [&](int, const Engine::Framework::ObjectRef&,
                                          const Engine::Framework::ObjectRef&) { ++received; });
    dispatcher.DispatchMessage(5, nullptr, 1.0f);
    // The message was sent with a delay of 1.0, so after exactly one second it is due. It is
    // delivered by the service call, with no frame run in between.
    clock().Advance(1s);
    services->DispatchDelayMessage();
    EXPECT_EQ(received, 1);
}

TEST_F(FrameworkAppServicesTest, UpdateResourceManagerStartsQueuedLoads) {
    std::unique_ptr<IAppServices> services = MakeFrameworkAppServices();
    auto& resources = Engine::Framework::ResourceManagerBasic::Instance();
    engine().assets().SetCompletionFrames(1);
    int calls = 0;
    resources.LoadResource("ui/packageui/win.prefab",
                           [&](const std::string&, const rt::AssetPtr& obj) {
                               EXPECT_EQ(obj, nullptr);  // no archive
                               ++calls;
                           });
    // A request only waits in Tasks() until UpdateResourceManager moves it to TaskDos(). The
    // callback comes in a later frame, exactly once, even though the load fails and yields null.
    ASSERT_EQ(resources.Tasks().size(), 1u);
    services->UpdateResourceManager(0.016f);
    EXPECT_TRUE(resources.Tasks().empty());
    EXPECT_EQ(resources.TaskDos().size(), 1u);
    Step(16ms, 3);
    EXPECT_EQ(calls, 1);
}

}  // namespace
