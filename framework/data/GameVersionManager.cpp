/*
 * Settles at start-up which version is installed and loads the channel and server settings. Init
 * reads the application version and the stored hot version, then uses both to decide whether
 * staged patch files are discarded or recovered, and last loads the game info file from the
 * writable or the shipped folder. SaveHotVersion is the way a new hot version is recorded, both
 * for callers and for the recovery, which gets it as a callback. AppVersion, HotVersion and
 * gameInfo are the shared state, so Init has to run before the other methods can give meaningful
 * answers.
 */
#include "framework/data/GameVersionManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <type_traits>

#include "base/FileIo.h"
#include "base/JsonParse.h"
#include "framework/data/FileUtils.h"
#include "framework/data/PathTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/StagedInstall.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/WebRequest.h"

namespace Engine::Framework {
namespace {

// Start-up lines must reach the console even before LogUtils is switched on.
void ReportStartUpError(const std::string& message) {
    if (LogUtils::IsOn()) {
        LogUtils::LogError(message);
    } else {
        rt::Engine::Get().console().LogError(message);
    }
}
void ReportStartUp(const std::string& message) {
    if (LogUtils::IsOn()) {
        LogUtils::Log(message);
    } else {
        rt::Engine::Get().console().Log(message);
    }
}

// A missing key or a value of another JSON type leaves the field at its default, so one bad entry
// does not spoil the rest. For an int field, 3 is taken, while 3.0, "3" and true are ignored.
template <typename T>
void TakeIfPresent(const nlohmann::json& object, const char* name, T& field) {
    const auto it = object.find(name);
    if (it == object.end()) {
        return;
    }
    if constexpr (std::is_same_v<T, int>) {
        if (it->is_number_integer()) {
            field = it->get<int>();
        }
    } else {
        if (it->is_string()) {
            field = it->get<std::string>();
        }
    }
}

// A new setting needs a line both here and in GameInfo::SetLocalInfo; with only one of them it
// never reaches gameInfo.
LocalGameInfo ParseLocalGameInfo(const nlohmann::json& object) {
    LocalGameInfo info;
    TakeIfPresent(object, "channel", info.channel);
    TakeIfPresent(object, "package_expansion_type", info.package_expansion_type);
    TakeIfPresent(object, "upgrade", info.upgrade);
    TakeIfPresent(object, "gray_test", info.gray_test);
    TakeIfPresent(object, "version_http", info.version_http);
    TakeIfPresent(object, "repair_http", info.repair_http);
    TakeIfPresent(object, "expansion_ab_http", info.expansion_ab_http);
    TakeIfPresent(object, "server_list_url", info.server_list_url);
    TakeIfPresent(object, "server_info_url", info.server_info_url);
    TakeIfPresent(object, "event_reporting_url", info.event_reporting_url);
    TakeIfPresent(object, "notice_url", info.notice_url);
    return info;
}

std::optional<std::string> ReadText(const std::string& path, bool shipped) {
    if (shipped) {
        // The shipped folder may be an archive that only the engine's request can read.
        const auto request = rt::WebRequest::GetAndWait(path);
        // The request is complete when GetAndWait returns, so the caller is held up until the text
        // is there.
        return request->succeeded() ? std::optional<std::string>(request->text()) : std::nullopt;
    }
    rt::Result<std::string> text = rt::ReadWholeFile(path);
    if (!text.ok()) {
        return std::nullopt;
    }
    return std::move(text).value();
}

}  // namespace

// Overwrites all of these fields, so a key absent from the file replaces an earlier value with the
// default from LocalGameInfo.
void GameInfo::SetLocalInfo(const LocalGameInfo& info) {
    channel = info.channel;
    package_expansion_type = info.package_expansion_type;
    upgrade = info.upgrade;
    gray_test = info.gray_test;
    version_http = info.version_http;
    repair_http = info.repair_http;
    expansion_ab_http = info.expansion_ab_http;
    server_list_url = info.server_list_url;
    server_info_url = info.server_info_url;
    event_reporting_url = info.event_reporting_url;
    notice_url = info.notice_url;
}

std::optional<LocalGameInfoList> ParseLocalGameInfoList(const std::string& text) {
    std::string error;
    // A parse failure becomes a null document, which the object test below refuses together with
    // valid JSON of another kind, such as a bare array.
    const nlohmann::json document = rt::ParseJson(text, error).value_or(nlohmann::json());
    if (!document.is_object()) {
        return std::nullopt;
    }
    LocalGameInfoList list;
    // A missing "infos", or one that is not an array, is no error: the result is an empty list,
    // and nullopt is kept for a text without a JSON object.
    const auto infos = document.find("infos");
    if (infos != document.end() && infos->is_array()) {
        for (const nlohmann::json& element : *infos) {
            // Other elements are skipped, so in [5, {...}] the object becomes the first entry, the
            // one LoadGameInfo uses.
            if (element.is_object()) {
                list.infos.push_back(ParseLocalGameInfo(element));
            }
        }
    }
    return list;
}

void GameVersionManager::Init() {
    const std::string& versionName = rt::Engine::Get().application().version;
    // AppVersion must be settled before the hot version below, which may fall back to it, and
    // before IsFirstStart compares the two.
    AppVersion = GameVersion();
    if (GameVersion::IsValid(versionName)) {
        AppVersion.ResetGameVersion(versionName);
    } else {
        ReportStartUpError("GameVersionManager: the application version \"" + versionName +
                           "\" is not a version; AppVersion stays empty");
    }

    const std::string stored = PlayerPrefsTool::GetString(STR_LOCAL_VERSION_KEY);
    HotVersion = GameVersion();
    // Testing first keeps ResetGameVersion from throwing on a malformed number or silently
    // ignoring a text with the wrong number of parts.
    if (GameVersion::IsValid(stored)) {
        HotVersion.ResetGameVersion(stored);
    } else if (!stored.empty()) {
        // Reading it as "no hot version" would make this a first start, which
        // deletes the installed patches; the application version is the safe reading.
        HotVersion = AppVersion;
        ReportStartUpError("GameVersionManager: the stored hot version \"" + stored +
                           "\" is damaged; using the application version " +
                           AppVersion.StrVersion());
    }
    // The staged files are settled before the game info is read, since LoadGameInfo looks in the
    // writable folder first.
    SettleStagedInstall();
    LoadGameInfo();
}

void GameVersionManager::SettleStagedInstall() {
    const StagedInstall staged;
    if (IsFirstStart()) {
        // The new package's own files replace whatever patches brought, committed or not.
        staged.Discard();
        return;
    }
    // The callback lets the recovery record a version through SaveHotVersion, with its validity
    // check and its undo on failure, and learn from the result whether it was stored.
    const StagedInstall::Recovered recovered = staged.Recover(
        HotVersion, [this](const std::string& version) { return SaveHotVersion(version); });
    const std::string line = "GameVersionManager: " + recovered.message;
    switch (recovered.outcome) {
        // With nothing to recover, the usual start leaves no line in the log.
        case StagedInstall::Recovery::Nothing:
            break;
        case StagedInstall::Recovery::Failed:
            ReportStartUpError(line);
            break;
        default:
            ReportStartUp(line);
            break;
    }
}

void GameVersionManager::LoadGameInfo() {
    const std::string writable = PathTools::CombinePersistentDataPath(GAME_INFO_PATH);
    // Never read through a link planted in the writable folder.
    const bool inWritable =
        FileUtils::PlainFileSize(PathTools::PersistentDataPath(), GAME_INFO_PATH).has_value();
    // The choice is made once: if the writable copy then fails to read or parse, the shipped one
    // is not tried and gameInfo keeps its values.
    const std::string path =
        inWritable ? writable : PathTools::CombineStreamingDataPath(GAME_INFO_PATH);
    const std::optional<std::string> text = ReadText(path, !inWritable);
    if (!text) {
        LogUtils::LogError("GameVersionManager: cannot read " + path);
        return;
    }
    const std::optional<LocalGameInfoList> list = ParseLocalGameInfoList(*text);
    if (!list) {
        LogUtils::LogError("GameVersionManager: " + path + " is not valid JSON");
        return;
    }
    // Only the first entry counts; an empty list leaves gameInfo as it was.
    if (!list->infos.empty()) {
        gameInfo.SetLocalInfo(list->infos.front());
    }
}

bool GameVersionManager::SaveHotVersion(const std::string& hotVersion) {
    if (!GameVersion::IsValid(hotVersion)) {
        // Stored, it would read as no version at the next launch: a first start deleting the
        // patches.
        LogUtils::LogError("GameVersionManager.SaveHotVersion: refused \"" + hotVersion +
                           "\", not a version; " + STR_LOCAL_VERSION_KEY + " stays " +
                           HotVersion.StrVersion());
        return false;
    }
    // Taken before SetString overwrites the value. The flag tells a key that was absent from one
    // that held an empty text, so the undo below can restore either state.
    const bool hadValue = PlayerPrefsTool::HasKey(STR_LOCAL_VERSION_KEY);
    const std::string previous = PlayerPrefsTool::GetString(STR_LOCAL_VERSION_KEY);
    PlayerPrefsTool::SetString(STR_LOCAL_VERSION_KEY, hotVersion);
    // Written at once: the record of installed patches must not wait for an orderly quit.
    if (!PlayerPrefsTool::Save()) {
        // A later save of the store (another key, the quit) must not store a
        // version whose files were never put in place.
        if (hadValue) {
            PlayerPrefsTool::SetString(STR_LOCAL_VERSION_KEY, previous);
        } else {
            PlayerPrefsTool::DeleteKey(STR_LOCAL_VERSION_KEY);
        }
        LogUtils::LogError("GameVersionManager.SaveHotVersion: " + hotVersion +
                           " could not be stored; the hot version stays " +
                           HotVersion.StrVersion());
        return false;
    }
    // Updated only after the store has been saved, so HotVersion never runs ahead of the recorded
    // version.
    HotVersion.ResetGameVersion(hotVersion);
    LogUtils::Log("SaveHotVersion :" + hotVersion);
    return true;
}

bool GameVersionManager::IsFirstStart() const {
    // With application version 1.3.0, a hot version of 1.2.9 makes this a first start, while 1.3.0
    // or 1.3.4 does not. SettleStagedInstall discards staged files on a true result, so a change
    // to this test also changes when patches are dropped.
    return HotVersion.IsEmpty() || AppVersion.IsBigger(HotVersion);
}

}  // namespace Engine::Framework
