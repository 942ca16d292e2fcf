// I18NTools: localised text by id, from the LanguageData table.
//
// Thread rule: main thread only (it reads DataManager).
#pragma once

#include <string>

namespace Engine::Framework {

class I18NTools {
public:
    // The En text of the LanguageData record with that id, with every
    // backslash + "n" pair turned into a line feed. Empty when no record
    // exists, and in the development editor outside play mode. A damaged table file throws.
    static std::string GetStrById(int textId);
};

}  // namespace Engine::Framework
