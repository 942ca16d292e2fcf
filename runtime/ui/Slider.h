// Slider: an interface slider widget. The value always lies in
// [minValue, maxValue] (rounded to whole numbers when wholeNumbers is on);
// SetValue calls the listeners when the stored value changes.
//
// Thread rule: main thread only. Owned by its scene object; listeners are
// owned by the slider.
#pragma once

#include <functional>
#include <vector>

#include "runtime/components/Behaviour.h"

namespace rt {

class Slider : public Cloneable<Slider, Behaviour> {
public:
    RT_TYPE_NAME("rt.UI.Slider")

    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    bool wholeNumbers() const { return m_wholeNumbers; }
    float value() const { return m_value; }
    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;

    // REQUIRES nothing: a min above max is swapped. The value is re-clamped.
    void SetRange(float minValue, float maxValue);
    void SetWholeNumbers(bool wholeNumbers);
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    void AddListener(std::function<void(float)> listener) {
        m_onValueChanged.push_back(std::move(listener));
    }
    void RemoveAllListeners() { m_onValueChanged.clear(); }

private:
    float Constrain(float value) const;
    // Stores the constrained value; true when it changed.
    bool Store(float value);

    float m_min = 0.0f;
    float m_max = 1.0f;
    bool m_wholeNumbers = false;
    float m_value = 0.0f;
    std::vector<std::function<void(float)>> m_onValueChanged;
};

}  // namespace rt
