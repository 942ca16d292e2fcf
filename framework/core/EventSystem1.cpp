/*
 * Double-buffered event intake: a one-bit index picks the queue that producers fill, and flipping
 * it under the lock hands the filled queue to the draining loop.
 */
#include "framework/core/EventSystem1.h"

namespace Engine::Framework {

void EventSystem1::Input(std::unique_ptr<Event> e) {
    if (!e) {
        return;
    }
    std::lock_guard lock(locker);
    eventQueues[static_cast<std::size_t>(inputQueueIndex)].Enqueue(std::move(e));
}

void EventSystem1::Process() {
    int drain = 0;
    {
        std::lock_guard lock(locker);
        drain = inputQueueIndex;
        inputQueueIndex ^= 1;
    }
    EventQueue& queue = eventQueues[static_cast<std::size_t>(drain)];
    while (std::unique_ptr<Event> e = queue.Dequeue()) {
        // Without a listener the events are still dequeued and destroyed, not kept for later.
        if (eventListener != nullptr) {
            eventListener->OnEvent(*e);
        }
    }
}

void EventSystem1::Dispose() {
    eventListener = nullptr;
    std::lock_guard lock(locker);
    eventQueues[0].Clear();
    eventQueues[1].Clear();
}

}  // namespace Engine::Framework
