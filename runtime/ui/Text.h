// Text: an interface label widget (the text, its font size and colour).
//
// Thread rule: main thread only. Owned by its scene object.
#pragma once

#include <string>

#include "runtime/Color.h"
#include "runtime/components/Behaviour.h"

namespace rt {

class Text : public Cloneable<Text, Behaviour> {
public:
    RT_TYPE_NAME("rt.UI.Text")

    std::string text;
    int fontSize = 14;
    Color color = Color::black();
};

}  // namespace rt
