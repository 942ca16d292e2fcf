// UiPlace: a child interface object laid out by offsets around its parent's
// centre, for tests and benchmarks that build a scene by hand.
// Header-only and free of the test framework, so the benchmarks can use it.
#pragma once

#include <string>

#include "runtime/GameObject.h"
#include "runtime/ui/RectTransform.h"

namespace vesk::test {

// A new child of `parent` named `name` whose rect runs from `min` to `max`
// (canvas units from the parent's centre).
inline rt::GameObject& PlaceChild(rt::GameObject& parent, const std::string& name, rt::Vector2 min,
                                  rt::Vector2 max) {
    rt::GameObject& child = rt::GameObject::Create(name);
    child.transform().SetParent(&parent.transform(), false);
    auto& rect = child.AddComponent<rt::RectTransform>();
    rect.offsetMin = min;
    rect.offsetMax = max;
    return child;
}

}  // namespace vesk::test
