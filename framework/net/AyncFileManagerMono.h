// AyncFileManagerMono: the engine component that gives a download manager
// and its workers their per-frame call on the main thread.
//
// It sits on a persistent scene object of its own (kept across scene
// loads), created by Create(name). Once per frame Update calls every
// subscriber in subscription order: the manager subscribes at construction,
// each worker when it is created, so the manager's update runs first. A pass
// calls only the subscribers present when it began; one unsubscribed during
// the pass is skipped, never erased mid-walk.
//
// Thread rule: main thread only. The component belongs to its scene object;
// holders keep an rt::WeakRef.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/Component.h"

namespace Engine::Framework::Net {

class AyncFileManagerMono : public rt::Component {
public:
    RT_TYPE_NAME("Engine.Framework.Net.AyncFileManagerMono")

    // A new persistent scene object named `name` carrying the component.
    static AyncFileManagerMono& Create(const std::string& name);

    // Returns an id for Unsubscribe.
    int Subscribe(std::function<void()> onUpdate);
    void Unsubscribe(int id);
    std::size_t SubscriberCount() const;

protected:
    void Update() override;

private:
    struct Subscriber {
        int id;
        std::function<void()> onUpdate;
        bool removed;
    };
    std::vector<Subscriber> m_OnUpdate;
    int m_nextId = 0;
    bool m_dispatching = false;
};

}  // namespace Engine::Framework::Net
