/*
 * Runs a list of callbacks that may change the list while it is being walked. Unsubscribe marks an
 * entry, and erasing waits until no pass is running, so indexes stay valid; m_dispatching carries
 * that state between Unsubscribe and Update.
 */
#include "framework/net/AyncFileManagerMono.h"

#include <algorithm>
#include <utility>

#include "framework/util/GameObjectCreator.h"
#include "runtime/GameObject.h"

namespace Engine::Framework::Net {

AyncFileManagerMono& AyncFileManagerMono::Create(const std::string& name) {
    rt::GameObject& go = GameObjectCreator::New(name, "no_catalogue");
    go.SetDontDestroyOnLoad();
    return go.AddComponent<AyncFileManagerMono>();
}

int AyncFileManagerMono::Subscribe(std::function<void()> onUpdate) {
    const int id = m_nextId++;
    m_OnUpdate.push_back({id, std::move(onUpdate), false});
    return id;
}

void AyncFileManagerMono::Unsubscribe(int id) {
    for (auto& subscriber : m_OnUpdate) {
        if (subscriber.id == id) {
            subscriber.removed = true;
        }
    }
    if (!m_dispatching) {
        std::erase_if(m_OnUpdate, [](const Subscriber& s) { return s.removed; });
    }
}

// Marked entries can linger until the pass ends, so they are left out.
std::size_t AyncFileManagerMono::SubscriberCount() const {
    return static_cast<std::size_t>(std::count_if(m_OnUpdate.begin(), m_OnUpdate.end(),
                                                  [](const Subscriber& s) { return !s.removed; }));
}

void AyncFileManagerMono::Update() {
    // Only the outermost call clears the flag and erases; a nested one would shift entries under
    // the outer walk.
    const bool outer = !m_dispatching;
    m_dispatching = true;
    // With A, B and C, if A removes B and adds D, count stays 3: B is skipped, C runs, and D waits
    // for the next pass.
    const std::size_t count = m_OnUpdate.size();
    for (std::size_t i = 0; i < count && i < m_OnUpdate.size(); ++i) {
        if (m_OnUpdate[i].removed) {
            continue;
        }
        // A copy: the call may subscribe, which can move the vector's storage.
        const std::function<void()> onUpdate = m_OnUpdate[i].onUpdate;
        onUpdate();
    }
    if (outer) {
        m_dispatching = false;
        std::erase_if(m_OnUpdate, [](const Subscriber& s) { return s.removed; });
    }
}

}  // namespace Engine::Framework::Net
