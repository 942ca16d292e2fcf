/*
 * Checks how a state machine swaps states when a tick, an event or an explicit call asks for
 * another type. The recording state returns the type it wants next, the machine leaves the old
 * state and enters the one its factory builds, and both steps go to the owner's log. The owner
 * also counts living states, which shows when a replaced state is destroyed. Type 0 is reported
 * both for the default state and for a machine with no state, so the log is needed to tell them
 * apart.
 */
#include "framework/core/FiniteStateMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Engine::Framework {
namespace {

// The owner records what its states saw.
struct Owner {
    std::vector<std::string> log;
    int liveStates = 0;
    int nextFromTick = -1;  // what state 1's OnTick returns; -1: stay
    bool changeInsideTick = false;
};

class TestMachine;

class RecordingState : public FiniteState<Owner> {
public:
    RecordingState(Owner* owner, int type, TestMachine* machine)
        : FiniteState<Owner>(owner), m_type(type), m_machine(machine) {
        ++content->liveStates;
    }
    ~RecordingState() override { --content->liveStates; }
    int GetStateType() const override { return m_type; }

protected:
    void OnEnter(const Event& e, int last) override {
        content->log.push_back("enter " + std::to_string(m_type) + " from " + std::to_string(last) +
                               " event " + std::to_string(e.Type()));
    }
    void OnLeave(const Event& e, int next) override {
        content->log.push_back("leave " + std::to_string(m_type) + " to " + std::to_string(next) +
                               " event " + std::to_string(e.Type()));
    }
    // Defined below TestMachine, since it calls ChangeState and the class is only declared at this
    // point.
    int OnTick(float deltaTime) override;
    // A positive event type is taken as the next state type; zero or less stays, so Event(4) moves
    // state 1 to 4 and Event(-5) does nothing.
    int OnEvent(const Event& e) override { return e.Type() > 0 ? e.Type() : m_type; }

private:
    int m_type;
    TestMachine* m_machine;
};

class TestMachine : public FiniteStateMachine<Owner> {
public:
    using FiniteStateMachine<Owner>::FiniteStateMachine;

protected:
    std::unique_ptr<FiniteState<Owner>> CreateState(int stateType) override {
        // 99 stands for a type the factory cannot build.
        if (stateType == 99) {
            return nullptr;
        }
        return std::make_unique<RecordingState>(content, stateType, this);
    }
};

int RecordingState::OnTick(float /*deltaTime*/) {
    if (m_type == 1 && content->changeInsideTick) {
        content->changeInsideTick = false;
        m_machine->ChangeState(3, Event(7));
        // This state was replaced but must still be alive: touch its members.
        content->log.push_back("after inner change, still " + std::to_string(m_type));
        return m_type;  // ignored: the explicit change stands
    }
    if (m_type == 1 && content->nextFromTick >= 0) {
        return content->nextFromTick;
    }
    return m_type;
}

TEST(FiniteStateMachineTest, ResetEntersTheDefaultStateWithoutLeave) {
    Owner owner;
    TestMachine machine(&owner);
    EXPECT_EQ(machine.GetStateType(), 0);
    EXPECT_FALSE(machine.Tick(0.1f));
    machine.Reset();
    EXPECT_EQ(owner.log, std::vector<std::string>{"enter 0 from 0 event -1"});
    EXPECT_EQ(machine.GetStateType(), 0);
}

TEST(FiniteStateMachineTest, TickThatStaysChangesNothingAndCountsMilliseconds) {
    Owner owner;
    TestMachine machine(&owner);
    machine.ChangeState(1, Event());
    owner.log.clear();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(machine.Tick(0.0167f));
    }
    EXPECT_TRUE(owner.log.empty());
    // 0.0167 s is 16.7 ms; the fraction is dropped on each tick, not carried over, so three ticks
    // give 48 and not 50.
    EXPECT_EQ(machine.State()->timer.Current(), 48);  // 16 ms per tick, truncated
    machine.Tick(0.0f);
    machine.Tick(-1.0f);
    EXPECT_EQ(machine.State()->timer.Current(), 48);
}

TEST(FiniteStateMachineTest, TickReturningAnotherTypeLeavesAndEntersInOneCall) {
    Owner owner;
    TestMachine machine(&owner);
    machine.ChangeState(1, Event());
    owner.log.clear();
    owner.nextFromTick = 2;
    EXPECT_TRUE(machine.Tick(0.02f));
    // A change asked for by a tick carries event type -2, where Reset passes -1, and both halves
    // of the change see the same event.
    EXPECT_EQ(owner.log,
              (std::vector<std::string>{"leave 1 to 2 event -2", "enter 2 from 1 event -2"}));
    EXPECT_EQ(machine.GetStateType(), 2);
    EXPECT_EQ(owner.liveStates, 1);
}

TEST(FiniteStateMachineTest, InputChangesWithTheSameEvent) {
    Owner owner;
    TestMachine machine(&owner);
    machine.ChangeState(1, Event());
    owner.log.clear();
    EXPECT_FALSE(machine.Input(Event(-5)));
    EXPECT_TRUE(machine.Input(Event(4)));
    EXPECT_EQ(owner.log,
              (std::vector<std::string>{"leave 1 to 4 event 4", "enter 4 from 1 event 4"}));
}

TEST(FiniteStateMachineTest, ChangeToTheSameTypeBuildsANewState) {
    Owner owner;
    TestMachine machine(&owner);
    machine.ChangeState(1, Event());
    // Kept for its address only: the change destroys this state, so it must not be read
    // afterwards.
    const FiniteState<Owner>* first = machine.State();
    EXPECT_TRUE(machine.ChangeState(1, Event()));
    EXPECT_NE(machine.State(), first);
    EXPECT_EQ(owner.log.back(), "enter 1 from 1 event 0");
    EXPECT_EQ(owner.liveStates, 1);
}

TEST(FiniteStateMachineTest, FactoryYieldingNothingLeavesTheMachineWithoutState) {
    Owner owner;
    TestMachine machine(&owner);
    machine.ChangeState(1, Event());
    // The old state goes even though no new one can be built, so later ticks and events find
    // nothing to run.
    EXPECT_FALSE(machine.ChangeState(99, Event()));
    EXPECT_EQ(machine.GetStateType(), 0);
    EXPECT_FALSE(machine.Tick(0.1f));
    EXPECT_FALSE(machine.Input(Event(3)));
    EXPECT_EQ(owner.liveStates, 0);
}

TEST(FiniteStateMachineTest, StateChangingTheMachineInsideItsTickStaysAliveUntilItReturns) {
    Owner owner;
    TestMachine machine(&owner);
    machine.ChangeState(1, Event());
    owner.log.clear();
    owner.changeInsideTick = true;
    // True although OnTick returned its own type 1: the change to 3 made inside it counts.
    // Destroying the old state within that change would leave OnTick running on a dead object.
    EXPECT_TRUE(machine.Tick(0.02f));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"leave 1 to 3 event 7", "enter 3 from 1 event 7",
                                                   "after inner change, still 1"}));
    EXPECT_EQ(machine.GetStateType(), 3);
    EXPECT_EQ(owner.liveStates, 1);  // the old state went once the tick returned
}

TEST(FiniteStateMachineTest, DefaultFactoryMakesPlainStates) {
    Owner owner;
    FiniteStateMachine<Owner> machine(&owner);
    // The base factory ignores the requested type 5 and builds a plain state of type Default.
    EXPECT_TRUE(machine.ChangeState(5, Event()));
    EXPECT_EQ(machine.GetStateType(), FiniteStateType::Default);
    EXPECT_EQ(machine.State()->content, &owner);
    EXPECT_FALSE(machine.Tick(0.1f));
}

}  // namespace
}  // namespace Engine::Framework
