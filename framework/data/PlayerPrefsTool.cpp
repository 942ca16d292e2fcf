#include "framework/data/PlayerPrefsTool.h"

#include "runtime/PreferenceStore.h"

namespace Engine::Framework {
namespace {

rt::PreferenceStore& Store() {
    return rt::PreferenceStore::Default();
}

}  // namespace

int PlayerPrefsTool::GetInt(const std::string& key, int defaultValue) {
    return Store().GetInt(key).value_or(defaultValue);
}

void PlayerPrefsTool::SetInt(const std::string& key, int value) {
    Store().SetInt(key, value);
}

float PlayerPrefsTool::GetFloat(const std::string& key, float defaultValue) {
    return Store().GetFloat(key).value_or(defaultValue);
}

void PlayerPrefsTool::SetFloat(const std::string& key, float value) {
    Store().SetFloat(key, value);
}

std::string PlayerPrefsTool::GetString(const std::string& key, const std::string& defaultValue) {
    return Store().GetString(key).value_or(defaultValue);
}

void PlayerPrefsTool::SetString(const std::string& key, const std::string& value) {
    Store().SetString(key, value);
}

bool PlayerPrefsTool::GetBool(const std::string& key, bool defaultValue) {
    const std::optional<std::int32_t> value = Store().GetInt(key);
    return value ? *value != 0 : defaultValue;
}

std::optional<std::string> PlayerPrefsTool::FindString(const std::string& key) {
    return Store().GetString(key);
}

std::size_t PlayerPrefsTool::StoredBytes() {
    return Store().ContentBytes();
}

std::size_t PlayerPrefsTool::StoredBytesIfSet(const std::string& key, const std::string& text) {
    return Store().ContentBytesIfSet(key, rt::PreferenceStore::Value(text));
}

std::size_t PlayerPrefsTool::StoredBytesIfSetNumber(const std::string& key) {
    return Store().ContentBytesIfSet(key, rt::PreferenceStore::Value(std::int32_t{0}));
}

bool PlayerPrefsTool::HasKey(const std::string& key) {
    return Store().HasKey(key);
}

void PlayerPrefsTool::DeleteKey(const std::string& key) {
    Store().DeleteKey(key);
}

void PlayerPrefsTool::DeleteAll() {
    Store().DeleteAll();
}

bool PlayerPrefsTool::Save() {
    return Store().Save();
}

}  // namespace Engine::Framework
