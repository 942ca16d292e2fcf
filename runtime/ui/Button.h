// Button: an interface button widget. Click() stands for the user's tap: it
// calls every listener, in the order added, when the button is interactable
// and active and enabled.
//
// Thread rule: main thread only. Owned by its scene object; listeners are
// owned by the button.
#pragma once

#include <functional>
#include <vector>

#include "runtime/components/Behaviour.h"

namespace rt {

class Button : public Cloneable<Button, Behaviour> {
public:
    RT_TYPE_NAME("rt.UI.Button")

    bool interactable = true;

    void AddListener(std::function<void()> listener) { m_onClick.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_onClick.clear(); }
    // True when the tap reached the listeners.
    bool Click();

private:
    std::vector<std::function<void()>> m_onClick;
};

}  // namespace rt
