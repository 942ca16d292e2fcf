#include "runtime/ui/Button.h"

namespace rt {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) {
        return false;
    }
    // A listener may add or remove listeners; the tap goes to those present now.
    const std::vector<std::function<void()>> listeners = m_onClick;
    for (const auto& listener : listeners) {
        listener();
    }
    return true;
}

}  // namespace rt
