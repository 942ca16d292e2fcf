// Image: an interface picture widget (sprite name, tint and fill amount).
//
// Thread rule: main thread only. Owned by its scene object.
#pragma once

#include <algorithm>
#include <string>

#include "runtime/Color.h"
#include "runtime/components/Behaviour.h"

namespace rt {

class Image : public Cloneable<Image, Behaviour> {
public:
    RT_TYPE_NAME("rt.UI.Image")

    std::string spriteName;
    Color color = Color::white();

    // Part of the picture shown, 0 to 1 (values outside are clamped).
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount) { m_fillAmount = std::clamp(amount, 0.0f, 1.0f); }

private:
    float m_fillAmount = 1.0f;
};

}  // namespace rt
