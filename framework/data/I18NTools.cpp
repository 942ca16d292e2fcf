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
        if (en[i] == '\\' && i + 1 < en.size() && en[i + 1] == 'n') {
            text.push_back('\n');
            ++i;
        } else {
            text.push_back(en[i]);
        }
    }
    return text;
}

}  // namespace Engine::Framework
