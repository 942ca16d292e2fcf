/*
 * Stores the progress listeners and passes load progress on to them; a listener registered twice
 * is called twice and needs two removals.
 */
#include "framework/resource/AbstractLoaderManager.h"

#include <algorithm>

namespace Engine::Framework {

void AbstractLoaderManager::UpdateLoadProgress(float pct, int nLoadType) {
    if (EventLoadProgress.empty()) {
        return;
    }
    // A listener may add or remove listeners: this call reaches those present now.
    const std::vector<DelegateLoadProgress> listeners = EventLoadProgress;
    for (const auto& listener : listeners) {
        if (listener) {
            listener(pct, nLoadType);
        }
    }
}

void AbstractLoaderManager::AddEventLoadProgress(const DelegateLoadProgress& listener) {
    if (listener) {
        EventLoadProgress.push_back(listener);
    }
}

void AbstractLoaderManager::RemoveEventLoadProgress(const DelegateLoadProgress& listener) {
    const auto it = std::find(EventLoadProgress.rbegin(), EventLoadProgress.rend(), listener);
    if (it != EventLoadProgress.rend()) {
        // The base of a reverse iterator lies one element past its match, hence the next: with A,
        // B, A registered, removing A erases the last one.
        EventLoadProgress.erase(std::next(it).base());
    }
}

}  // namespace Engine::Framework
