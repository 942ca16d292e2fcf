// I18NTools: localised text by id, from the LanguageData table.
//
// Thread rule: main thread only (it reads DataManager).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Engine::Framework {

class I18NTools {
public:
    // The En text of the LanguageData record with that id, with every
    // backslash + "n" pair turned into a line feed. Empty when no record
    // exists, and in the development editor outside play mode. A damaged table file throws.
    static std::string GetStrById(int textId);
    // GetStrById with its placeholders filled (FillPlaceholders).
    static std::string FormatStrById(int textId, std::span<const std::string> args);

    // Fills "{N}" placeholders (N from 0) with args[N], "{{" and "}}" give
    // the brace itself. A placeholder may carry an alignment or format part
    // ("{0,8}", "{1:F2}"), which is ignored. Texts come from data, so
    // nothing here throws: a placeholder whose number has no argument, an
    // unclosed brace or any other malformed part is copied as it stands.
    static std::string FillPlaceholders(std::string_view pattern,
                                        std::span<const std::string> args);
};

}  // namespace Engine::Framework
