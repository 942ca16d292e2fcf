// PlayerPrefsTool: the framework's only access to small persistent settings,
// a static facade over the engine's preference store (rt::PreferenceStore).
//
// Integers, floats and strings are stored as such; booleans as the integer 1
// or 0 (any non-zero integer reads as true); objects as the compact JSON text
// of nlohmann-json's conversion for T (to_json/from_json, members by name).
// A value stored as another kind reads as absent. Setters are visible to the
// getters at once and reach the disk on Save and at quit.
//
// Thread rule: main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "base/JsonParse.h"

namespace Engine::Framework {

class PlayerPrefsTool {
public:
    static int GetInt(const std::string& key) { return GetInt(key, 0); }
    static int GetInt(const std::string& key, int defaultValue);
    static void SetInt(const std::string& key, int value);

    static float GetFloat(const std::string& key) { return GetFloat(key, 0.0f); }
    static float GetFloat(const std::string& key, float defaultValue);
    static void SetFloat(const std::string& key, float value);

    static std::string GetString(const std::string& key) { return GetString(key, std::string()); }
    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static void SetString(const std::string& key, const std::string& value);

    static bool GetBool(const std::string& key) { return GetBool(key, false); }
    static bool GetBool(const std::string& key, bool defaultValue);
    static void SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }

    // The stored JSON text converted into a T; an absent key or an empty text
    // gives a default-constructed T. Text that is not valid JSON for T raises
    // nlohmann::json's error to the caller.
    template <typename T>
    static T GetObject(const std::string& key) {
        return FromText<T>(GetString(key), T{});
    }
    // defaultObj when the key is absent or holds the empty string.
    template <typename T>
    static T GetObject(const std::string& key, const T& defaultObj) {
        const std::optional<std::string> text = FindString(key);
        return FromText<T>(text ? *text : std::string(), defaultObj);
    }
    template <typename T>
    static void SetObject(const std::string& key, const T& obj) {
        SetString(key, nlohmann::json(obj).dump());
    }

    // The bytes of every key and value in the store (a number counts 4), and
    // what they would be after setting key to `text` or to a number.
    static std::size_t StoredBytes();
    static std::size_t StoredBytesIfSet(const std::string& key, const std::string& text);
    static std::size_t StoredBytesIfSetNumber(const std::string& key);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes pending changes now; false (logged by the store) when the file
    // could not be written.
    static bool Save();

private:
    static std::optional<std::string> FindString(const std::string& key);

    template <typename T>
    static T FromText(const std::string& text, const T& whenEmpty) {
        if (text.empty()) {
            return whenEmpty;
        }
        std::string error;
        const std::optional<nlohmann::json> value = rt::ParseJson(text, error);
        if (!value) {
            throw nlohmann::json::parse_error::create(101, 0, error, nullptr);
        }
        return value->get<T>();
    }
};

}  // namespace Engine::Framework
