// EventSystem1: collects events from any thread into one of two queues and
// hands them to its single listener when the owner calls Process.
//
// Thread rule: Input from any number of threads; Process, Listener and
// Dispose from one consumer thread at a time. Process switches the input
// queue under the lock and then drains the other one without it, so
// producers never touch the queue being drained; events input meanwhile
// (by the listener too) wait for the next Process. The listener is not
// owned and must outlive its registration.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "framework/core/EventQueue.h"

namespace Engine::Framework {

class EventSystem1 {
public:
    explicit EventSystem1(IEventListener* listener) : eventListener(listener) {}
    EventSystem1(const EventSystem1&) = delete;
    EventSystem1& operator=(const EventSystem1&) = delete;

    IEventListener* Listener() const { return eventListener; }
    void SetListener(IEventListener* listener) { eventListener = listener; }

    // A null event is ignored.
    void Input(std::unique_ptr<Event> e);
    void Process();
    void Dispose();

private:
    std::array<EventQueue, 2> eventQueues;
    int inputQueueIndex = 0;                  // guarded by locker
    IEventListener* eventListener = nullptr;  // consumer thread only
    std::mutex locker;
};

}  // namespace Engine::Framework
