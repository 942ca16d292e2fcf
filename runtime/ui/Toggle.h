// Toggle: an interface check box widget. SetIsOn calls the listeners when
// the state changes.
//
// Thread rule: main thread only. Owned by its scene object; listeners are
// owned by the toggle.
#pragma once

#include <functional>
#include <vector>

#include "runtime/components/Behaviour.h"

namespace rt {

class Toggle : public Cloneable<Toggle, Behaviour> {
public:
    RT_TYPE_NAME("rt.UI.Toggle")

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on) {
        if (on == m_isOn) {
            return;
        }
        m_isOn = on;
        const std::vector<std::function<void(bool)>> listeners = m_onValueChanged;
        for (const auto& listener : listeners) {
            listener(m_isOn);
        }
    }
    void AddListener(std::function<void(bool)> listener) {
        m_onValueChanged.push_back(std::move(listener));
    }

private:
    bool m_isOn = false;
    std::vector<std::function<void(bool)>> m_onValueChanged;
};

}  // namespace rt
