/*
 * Checks that queued events wait for Process, which hands them to the listener in the order they
 * came in. The recording listener notes each type and can feed a new event back while it is being
 * called. Without a listener, Process still empties the queue, so those events are lost.
 */
#include "framework/core/EventSystem1.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Engine::Framework;

class Recording : public IEventListener {
public:
    bool OnEvent(const Event& e) override {
        types.push_back(e.Type());
        // Type 99 does not match here, so the feedback ends after one extra event.
        if (system != nullptr && e.Type() == 1) {
            system->Input(std::make_unique<Event>(99));  // input from inside the listener
        }
        return true;
    }
    std::vector<int> types;
    EventSystem1* system = nullptr;
};

TEST(EventSystem, DeliversInArrivalOrder) {
    Recording listener;
    EventSystem1 events(&listener);
    for (int t : {3, 1, 2}) {
        events.Input(std::make_unique<Event>(t));
    }
    // A null event is skipped, leaving the three before it.
    events.Input(nullptr);
    events.Process();
    EXPECT_EQ(listener.types, (std::vector<int>{3, 1, 2}));
}

TEST(EventSystem, InputDuringProcessWaitsForTheNextCall) {
    Recording listener;
    EventSystem1 events(&listener);
    listener.system = &events;
    events.Input(std::make_unique<Event>(1));
    events.Process();
    EXPECT_EQ(listener.types, (std::vector<int>{1}));
    events.Process();
    EXPECT_EQ(listener.types, (std::vector<int>{1, 99}));
}

TEST(EventSystem, WithoutListenerEventsAreDiscarded) {
    EventSystem1 events(nullptr);
    events.Input(std::make_unique<Event>(1));
    events.Process();
    Recording listener;
    events.SetListener(&listener);
    events.Process();
    events.Process();
    EXPECT_TRUE(listener.types.empty());
}

TEST(EventSystem, TickEventCarriesItsDelta) {
    TickEvent tick(0.25f);
    EXPECT_EQ(tick.Type(), EventType::Tick);
    EXPECT_FLOAT_EQ(tick.DeltaTime, 0.25f);
    EXPECT_EQ(tick.CasterID, 0);
    EventQueue queue;
    // An empty queue yields null rather than waiting.
    EXPECT_EQ(queue.Dequeue(), nullptr);
}

}  // namespace
