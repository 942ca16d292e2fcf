// Events: typed events with a sender and a receiver id, the tick event that
// carries a frame delta, and the listener interface.
#pragma once

#include <cstdint>

namespace Engine::Framework {

// Reserved event type numbers; other types are the users' own.
struct EventType {
    static constexpr int Tick = -2;
    static constexpr int Reset = -1;
    static constexpr int Default = 0;
};

class Event {
public:
    explicit Event(int eventType = EventType::Default) : type(eventType) {}
    virtual ~Event() = default;

    int Type() const { return type; }

    std::int64_t CasterID = 0;
    std::int64_t ReceiverID = 0;

private:
    int type;
};

class TickEvent : public Event {
public:
    explicit TickEvent(float deltaTime) : Event(EventType::Tick), DeltaTime(deltaTime) {}
    float DeltaTime;  // seconds
};

class IEventListener {
public:
    virtual ~IEventListener() = default;
    // Whether the listener handled the event.
    virtual bool OnEvent(const Event& e) = 0;
};

}  // namespace Engine::Framework
