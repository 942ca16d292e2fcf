/*
 * Text goes from the table record through line-feed conversion and then, for FormatStrById,
 * through placeholder filling. Filling is a single left-to-right pass that copies what it does not
 * recognise, and inserted arguments are not scanned again, so braces inside an argument stay as
 * they are.
 */
#include "framework/data/I18NTools.h"

#include "framework/data/DataManager.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

std::string I18NTools::GetStrById(int textId) {
    const rt::Application& app = rt::Engine::Get().application();
    if (app.isEditor() && !app.isPlaying()) {
        return {};
    }
    const auto record = Data::DataManager::Instance().Get<Data::LanguageData>(textId);
    if (!record) {
        return {};
    }
    std::string text;
    text.reserve(record->En.size());
    const std::string& en = record->En;
    for (std::size_t i = 0; i < en.size(); ++i) {
        // A backslash has no escape of its own: two backslashes and an n give one backslash and a
        // line feed. A lone backslash at the end is copied.
        if (en[i] == '\\' && i + 1 < en.size() && en[i + 1] == 'n') {
            text.push_back('\n');
            ++i;
        } else {
            text.push_back(en[i]);
        }
    }
    return text;
}

std::string I18NTools::FormatStrById(int textId, std::span<const std::string> args) {
    // Line feeds are converted before the arguments go in, so a backslash and n inside an argument
    // stay two characters.
    return FillPlaceholders(GetStrById(textId), args);
}

namespace {

constexpr std::size_t kMaxIndexDigits = 6;

// The argument index of a placeholder starting at pattern[open] == '{', and
// the position after its closing brace; false when it is not a well-formed one.
bool ParsePlaceholder(std::string_view pattern, std::size_t open, std::size_t& index,
                      std::size_t& end) {
    std::size_t i = open + 1;
    index = 0;
    const std::size_t digitsFrom = i;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
        // A seventh digit rejects the placeholder, which keeps the index at 999999 or less and the
        // multiplication below from overflowing.
        if (i - digitsFrom == kMaxIndexDigits) {
            return false;
        }
        index = index * 10 + static_cast<std::size_t>(pattern[i] - '0');
        ++i;
    }
    if (i == digitsFrom || i == pattern.size()) {
        return false;
    }
    if (pattern[i] == ',' || pattern[i] == ':') {
        // Alignment and format parts run to the closing brace and may not hold braces.
        while (i < pattern.size() && pattern[i] != '}' && pattern[i] != '{') {
            ++i;
        }
    }
    if (i == pattern.size() || pattern[i] != '}') {
        return false;
    }
    // For "{0,8}" at position 0 the digit loop stops at the comma, the skip stops at the brace at
    // 4, and end becomes 5.
    end = i + 1;
    return true;
}

}  // namespace

std::string I18NTools::FillPlaceholders(std::string_view pattern,
                                        std::span<const std::string> args) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" and "{{{0}}}"
        // gives the argument between single braces.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out.push_back(c);
            i += 2;
            continue;
        }
        std::size_t index = 0;
        std::size_t end = 0;
        if (c == '{' && ParsePlaceholder(pattern, i, index, end) && index < args.size()) {
            out += args[index];
            i = end;
            continue;
        }
        // Only this one character is passed over, so a valid placeholder after a malformed one is
        // still filled: "{5 {0}" with the argument x gives "{5 x".
        out.push_back(c);
        ++i;
    }
    return out;
}

}  // namespace Engine::Framework
