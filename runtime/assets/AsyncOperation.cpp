/*
 * Holds listeners until Complete runs them; m_done is set and the list swapped out first, so a
 * listener added from within another runs at once and leaves the walked list untouched.
 */
#include "runtime/assets/AsyncOperation.h"

#include "runtime/World.h"

namespace rt {

void AsyncOperation::OnCompleted(std::function<void()> listener) {
    if (!listener) {
        return;
    }
    if (m_done) {
        World::Guarded("AsyncOperation.completed", listener);
        return;
    }
    m_listeners.push_back(std::move(listener));
}

void AsyncOperation::Complete() {
    m_done = true;
    SetProgress(1.0f);
    std::vector<std::function<void()>> listeners;
    listeners.swap(m_listeners);
    for (auto& listener : listeners) {
        World::Guarded("AsyncOperation.completed", listener);
    }
}

}  // namespace rt
