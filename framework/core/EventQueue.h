// EventQueue: a first-in first-out queue of owned events. Not synchronised.
#pragma once

#include <list>
#include <memory>

#include "framework/core/Event.h"

namespace Engine::Framework {

class EventQueue {
public:
    int Count() const { return static_cast<int>(m_events.size()); }
    void Enqueue(std::unique_ptr<Event> e) { m_events.push_back(std::move(e)); }
    // The first event, or nullptr when empty.
    std::unique_ptr<Event> Dequeue() {
        if (m_events.empty()) {
            return nullptr;
        }
        std::unique_ptr<Event> e = std::move(m_events.front());
        m_events.pop_front();
        return e;
    }
    void Clear() { m_events.clear(); }

private:
    std::list<std::unique_ptr<Event>> m_events;
};

}  // namespace Engine::Framework
