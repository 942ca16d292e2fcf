/*
 * Range, rounding and value changes all pass through Store, which constrains the number and
 * reports whether it differs from the stored one. Only SetValue acts on that report by calling
 * listeners, so narrowing the range can notify them too.
 */
#include "runtime/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rt {

float Slider::normalizedValue() const {
    return m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0.0f;
}

void Slider::SetRange(float minValue, float maxValue) {
    if (minValue > maxValue) {
        std::swap(minValue, maxValue);
    }
    m_min = minValue;
    m_max = maxValue;
    SetValue(m_value);
}

void Slider::SetWholeNumbers(bool wholeNumbers) {
    m_wholeNumbers = wholeNumbers;
    SetValue(m_value);
}

float Slider::Constrain(float value) const {
    const float clamped = std::clamp(value, m_min, m_max);
    return m_wholeNumbers ? std::round(clamped) : clamped;
}

bool Slider::Store(float value) {
    const float constrained = Constrain(value);
    if (constrained == m_value) {
        return false;
    }
    m_value = constrained;
    return true;
}

void Slider::SetValue(float value) {
    if (!Store(value)) {
        return;
    }
    // The loop runs over a copy, so a listener may add or remove listeners without invalidating
    // it; one added now is first called on the next change.
    const std::vector<std::function<void(float)>> listeners = m_onValueChanged;
    for (const auto& listener : listeners) {
        listener(m_value);
    }
}

void Slider::SetValueWithoutNotify(float value) {
    (void)Store(value);
}

}  // namespace rt
