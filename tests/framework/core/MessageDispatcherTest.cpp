/*
 * Runs the process-wide message dispatcher through immediate and delayed delivery, contexts,
 * unregistering, missing parameters, throwing receivers and the limits on nested sends. Tests add
 * callbacks through Register, which also notes them for TearDown, send through md() and then read
 * what arrived from received or from a local vector. Delayed sends are driven by Frame, which
 * moves the manual clock and then runs the delayed step, so due times can be checked to the
 * millisecond.
 */
#include "framework/core/MessageDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fixtures/EngineFixture.h"

namespace Engine::Framework {
namespace {

using namespace std::chrono_literals;

class MessageDispatcherTest : public vesk::test::EngineFixture {
protected:
    // The dispatcher outlives the fixture (it is process-wide): every callback
    // registered here, which may capture the fixture, goes again at the end,
    // so a later case in the same process never calls into a dead fixture.
    void TearDown() override {
        // A test may have unregistered some of these itself, so this loop relies on the dispatcher
        // accepting a removal that finds no match.
        for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it) {
            md().UnRegisterMsgCallback(it->no, it->dl, it->contexId);
        }
        EngineFixture::TearDown();
    }
    void Register(int no, DelegateReceiveMsg dl,
                  int contexId = MessageDispatcher::DEFAULT_CONTEX_ID) {
        // The list takes its copy before dl is moved from on the next line. In the other order it
        // would store a moved-from delegate, and TearDown could not match the registered one.
        m_registered.push_back({no, dl, contexId});
        md().RegisterMsgCallback(no, std::move(dl), contexId);
    }
    MessageDispatcher& md() { return MessageDispatcher::Instance(); }
    // Advances the clock and runs the delayed-delivery step, as the controller does each frame.
    void Frame(std::chrono::microseconds dt) {
        // The clock moves first, so a message that falls due within dt is delivered by this same
        // call and not one frame later.
        clock().Advance(dt);
        md().DispatchDelayMessage();
    }
    DelegateReceiveMsg Recorder(std::string name) {
        // The name is captured by value because the parameter is gone by the time the callback
        // runs. Recorder("a") receiving message 1 adds "a:1".
        return [this, name](int no, const ObjectRef&, const ObjectRef&) {
            received.push_back(name + ":" + std::to_string(no));
        };
    }
    std::vector<std::string> received;

private:
    struct Registration {
        int no;
        DelegateReceiveMsg dl;
        int contexId;
    };
    std::vector<Registration> m_registered;
};

TEST_F(MessageDispatcherTest, ImmediateMessagesAreDeliveredInsideTheSend) {
    Register(1, Recorder("a"));
    Register(1, Recorder("b"));
    md().DispatchMessage(1, nullptr, 0.0f);
    // A negative delay counts as no delay: delivery happens inside the call and nothing is queued.
    md().DispatchMessage(1, nullptr, -3.0f);
    // Two sends to two callbacks give four entries, with the callbacks called in the order they
    // were registered.
    EXPECT_EQ(received, (std::vector<std::string>{"a:1", "b:1", "a:1", "b:1"}));
    EXPECT_EQ(md().DelayedCount(), 0u);
}

TEST_F(MessageDispatcherTest, DelayedMessagesComeInDueOrderNeverEarly) {
    Register(10, Recorder("late"));
    Register(1, Recorder("early"));
    // Sent with the later due time first, so a plain first-in, first-out queue would fail this
    // test.
    md().DispatchMessage(10, nullptr, 10.0f);
    md().DispatchMessage(1, nullptr, 1.0f);
    // One millisecond short of the 1.0 s delay. The next frame brings the total to exactly 1000
    // ms, which shows that a message is due at its time and not just after it.
    Frame(999ms);
    EXPECT_TRUE(received.empty());
    Frame(1ms);
    EXPECT_EQ(received, std::vector<std::string>{"early:1"});
    // The total is now 9 s, so the 10 s message still waits; the next frame reaches 10 s exactly.
    Frame(8s);
    EXPECT_EQ(received.size(), 1u);
    Frame(1s);
    EXPECT_EQ(received, (std::vector<std::string>{"early:1", "late:10"}));
}

TEST_F(MessageDispatcherTest, MessagesDueInTheSameFrameGoEarliestFirstAndTiesInSendingOrder) {
    Register(1, [this](int, const ObjectRef& v, const ObjectRef&) {
        received.push_back(std::to_string(*v.As<const int>()));
    });
    // The boxed number tells the sends apart. 3 and 2 share the delay 0.3 and keep their sending
    // order, while 1 at 0.1 overtakes both, giving 1, 3, 2. Sorting by the number itself would
    // give 1, 2, 3.
    md().DispatchMessage(1, 3, 0.3f);
    md().DispatchMessage(1, 1, 0.1f);
    md().DispatchMessage(1, 2, 0.3f);
    Frame(1s);
    EXPECT_EQ(received, (std::vector<std::string>{"1", "3", "2"}));
}

TEST_F(MessageDispatcherTest, ContextZeroReachesEveryContextButNotTheOtherWay) {
    Register(4, Recorder("in5"), 5);
    // Context 7 exists but holds no callback, so a send to it is valid and reaches nobody. The two
    // entries expected below come from the sends to 0 and to 5.
    md().AddContex(7);
    md().DispatchMessage(4, nullptr, 0.0f, 0);
    md().DispatchMessage(4, nullptr, 0.0f, 7);
    md().DispatchMessage(4, nullptr, 0.0f, 5);
    EXPECT_EQ(received, (std::vector<std::string>{"in5:4", "in5:4"}));
    md().DispatchMessage(4, nullptr, 0.0f, 8);  // no such context: dropped
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(MessageDispatcherTest, UnregisteringTheLastCallbackRemovesTheContext) {
    const DelegateReceiveMsg dl = Recorder("r");
    Register(4, dl, 5);
    md().UnRegisterMsgCallback(4, dl, 5);
    // Registering created context 5, and removing its one callback takes the context away with it.
    EXPECT_FALSE(md().HasContex(5));
    md().DispatchMessage(4, nullptr, 0.0f, 5);
    md().DispatchMessage(4, nullptr, 0.0f, 0);  // context 0's copy went as well
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(md().HasContex(0));
    // Context 0 is permanent: asking for its removal leaves it in place.
    md().RemoveContex(0);
    EXPECT_TRUE(md().HasContex(0));
}

struct Listener {
    void OnMsg(int no, const ObjectRef&, const ObjectRef&) { got.push_back(no); }
    std::vector<int> got;
};

TEST_F(MessageDispatcherTest, BoundMemberUnregistersWithoutKeepingTheDelegate) {
    Listener listener;
    Register(2, DelegateReceiveMsg::Bind(&listener, &Listener::OnMsg));
    md().DispatchMessage(2, nullptr);
    // This second Bind builds a new delegate from the same object and member. The removal works
    // because delegates compare by what they are bound to, so a caller need not store the first
    // one.
    md().UnRegisterMsgCallback(2, DelegateReceiveMsg::Bind(&listener, &Listener::OnMsg));
    md().DispatchMessage(2, nullptr);
    EXPECT_EQ(listener.got, std::vector<int>{2});
}

TEST_F(MessageDispatcherTest, ReusedRecordCarriesNoEarlierParameter) {
    std::vector<bool> hadValue;
    std::vector<bool> hadObject;
    Register(3, [&](int, const ObjectRef& v, const ObjectRef& o) {
        hadValue.push_back(v.HasValue());
        hadObject.push_back(o.HasValue());
    });
    // A number arrives as the value parameter and a text as the object parameter. If the second
    // send reused the record without clearing it, the 42 would still be there and hadValue would
    // end in true.
    md().DispatchMessage(3, 42);
    md().DispatchMessage(3, "network error.");
    EXPECT_EQ(hadValue, (std::vector<bool>{true, false}));
    EXPECT_EQ(hadObject, (std::vector<bool>{false, true}));
}

// Null means "no object parameter", however it is spelled; an empty text is a text.
TEST_F(MessageDispatcherTest, NullIsNoObjectParameter) {
    std::vector<bool> hadObject;
    Register(4,
             [&](int, const ObjectRef&, const ObjectRef& o) { hadObject.push_back(o.HasValue()); });
    // A typed null pointer can select a different overload than a bare nullptr, so both spellings
    // are sent.
    const char* noText = nullptr;
    md().DispatchMessage(4, nullptr);
    md().DispatchMessage(4, noText);
    // Queued for 0.5 s, so it is absent from the three results checked first. It arrives as the
    // fourth after the 600 ms frame, still without an object.
    md().DispatchMessage(4, nullptr, 0.5f);
    md().DispatchMessage(4, "");
    EXPECT_EQ(hadObject, (std::vector<bool>{false, false, true}));
    Frame(std::chrono::milliseconds(600));
    EXPECT_EQ(hadObject, (std::vector<bool>{false, false, true, false}));
}

TEST_F(MessageDispatcherTest, ReceiverMayUnregisterItselfAndOthersDuringDelivery) {
    // Declared before it is assigned, because the lambda captures it by reference in order to
    // unregister itself.
    DelegateReceiveMsg self;
    const DelegateReceiveMsg second = Recorder("second");
    self = [&](int, const ObjectRef&, const ObjectRef&) {
        received.push_back("self");
        md().UnRegisterMsgCallback(1, self);
        md().UnRegisterMsgCallback(1, second);
        Register(1, Recorder("added"));
    };
    Register(1, self);
    Register(1, second);
    md().DispatchMessage(1, nullptr);
    EXPECT_EQ(received, std::vector<std::string>{"self"});  // removed one skipped, added one waits
    // By now self and second are gone and just the callback added during the first delivery is
    // left, so "added:1" is the single new entry.
    md().DispatchMessage(1, nullptr);
    EXPECT_EQ(received, (std::vector<std::string>{"self", "added:1"}));
}

TEST_F(MessageDispatcherTest, RaisingReceiverDoesNotRedeliverOrDoublePoolRecords) {
    int raising = 0;
    Register(1, [&](int, const ObjectRef&, const ObjectRef&) {
        ++raising;
        throw std::runtime_error("receiver broke");
    });
    Register(1, Recorder("after"));
    Register(2, Recorder("second message"));
    md().DispatchMessage(1, nullptr, 0.5f);
    md().DispatchMessage(2, nullptr, 0.5f);
    Frame(1s);
    // Nothing new is due in this second frame. Had the throw left the first message in the queue,
    // it would be delivered again here and raising would reach 2.
    Frame(1s);
    EXPECT_EQ(raising, 1);
    // The exception stops neither the other callback of the same message nor the next message due
    // in that frame.
    EXPECT_EQ(received, (std::vector<std::string>{"after:1", "second message:2"}));
    EXPECT_TRUE(m_console.Contains("receiver broke"));
    EXPECT_EQ(md().DelayedCount(), 0u);
    // Each record went back to the pool once: three pending sends hold three distinct ones.
    Register(9, Recorder("nine"));
    // If a record had entered the pool twice, two of these sends would share it and the later one
    // would overwrite the earlier. The different delays keep all three pending together.
    md().DispatchMessage(9, nullptr, 5.0f);
    md().DispatchMessage(9, nullptr, 6.0f);
    md().DispatchMessage(9, nullptr, 7.0f);
    Frame(10s);
    EXPECT_EQ(std::count(received.begin(), received.end(), "nine:9"), 3);
}

TEST_F(MessageDispatcherTest, NestedDispatchKeepsDelayedSendsOutOfTheWalkedList) {
    Register(2, Recorder("inner"));
    Register(1, [&](int, const ObjectRef&, const ObjectRef&) {
        md().DispatchMessage(2, nullptr);        // immediate: delivered inside
        md().DispatchMessage(3, nullptr, 0.1f);  // delayed, sent after a nested delivery ended
        md().DispatchDelayMessage();             // nested step: does nothing
        received.push_back("outer");
    });
    Register(3, Recorder("delayed"));
    md().DispatchMessage(1, nullptr, 0.5f);
    md().DispatchMessage(1, nullptr, 0.5f);
    Frame(500ms);
    EXPECT_EQ(received, (std::vector<std::string>{"inner:2", "outer", "inner:2", "outer"}));
    // Each of the two outer deliveries queued one message 3 at 0.5 s, due at 0.6 s. The next frame
    // moves to 0.7 s and delivers both, so the four entries become six.
    EXPECT_EQ(md().DelayedCount(), 2u);
    Frame(200ms);
    EXPECT_EQ(received.size(), 6u);
    EXPECT_EQ(received.back(), "delayed:3");
}

TEST_F(MessageDispatcherTest, AReceiverThatSendsItsOwnMessageTwiceIsCutOffWithOneLogLine) {
    OpenDebugLog();
    int calls = 0;
    int deepest = 0;
    int depth = 0;
    Register(700, [&](int, const ObjectRef&, const ObjectRef&) {
        ++calls;
        ++depth;
        deepest = std::max(deepest, depth);
        // Two sends per delivery would double the number of calls at each level (1, 2, 4, 8), so a
        // limit on depth alone would still allow a huge total. The limit on the number of
        // deliveries is what ends this case.
        md().DispatchMessage(700, 1);
        md().DispatchMessage(700, 1);
        --depth;
    });
    md().DispatchMessage(700, 1);
    EXPECT_EQ(calls, MessageDispatcher::CONST_MAX_DELIVERIES);
    EXPECT_LE(deepest, MessageDispatcher::CONST_MAX_DELIVERY_DEPTH);
    // Many sends are refused while the calls unwind, yet they share one error line.
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 1u);
    EXPECT_TRUE(m_console.Contains("message 700 refused"));

    // The next outermost dispatch has its own allowance.
    calls = 0;
    md().DispatchMessage(700, 1);
    EXPECT_EQ(calls, MessageDispatcher::CONST_MAX_DELIVERIES);
}

TEST_F(MessageDispatcherTest, NestingDeeperThanTheLimitIsRefused) {
    OpenDebugLog();
    int deepest = 0;
    int depth = 0;
    Register(701, [&](int, const ObjectRef&, const ObjectRef&) {
        ++depth;
        deepest = std::max(deepest, depth);
        // One send per delivery adds one level each time, so here the depth limit has to act
        // before the delivery count does. This holds as long as CONST_MAX_DELIVERY_DEPTH is not
        // larger than CONST_MAX_DELIVERIES.
        md().DispatchMessage(701, 1);  // one chain, never wide
        --depth;
    });
    md().DispatchMessage(701, 1);
    EXPECT_EQ(deepest, MessageDispatcher::CONST_MAX_DELIVERY_DEPTH);
    EXPECT_TRUE(m_console.Contains("nest too deep"));
    EXPECT_EQ(m_console.Count(rt::LogType::Error), 1u);
}

}  // namespace
}  // namespace Engine::Framework
