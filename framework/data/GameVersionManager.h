// GameVersionManager: the two versions that matter at run time, the
// installed application package's (AppVersion) and the one hot updates have
// brought the game to (HotVersion, kept in the preference store under
// "tessel_game_version"), and the per-build game information file
// "info/gameinfo.txt" with the addresses of the update and game services.
//
// GameInfo, LocalGameInfo and LocalGameInfoList are the records of that file:
// {"infos": [{...LocalGameInfo members...}]}; only the first element counts,
// missing members keep their defaults, members of another name or type are
// ignored.
//
// Thread rule: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/data/GameVersion.h"

namespace Engine::Framework {

struct LocalGameInfo {
    std::string channel;
    int package_expansion_type = 0;
    int upgrade = 0;
    int gray_test = 0;
    std::string version_http;
    std::string repair_http;
    std::string expansion_ab_http;
    std::string server_list_url;
    std::string server_info_url;
    std::string event_reporting_url;
    std::string notice_url;
};

struct LocalGameInfoList {
    std::vector<LocalGameInfo> infos;
};

struct GameInfo {
    static constexpr const char* PLATFORM = "android";

    int pid = 0;  // set by the game code, not read from the file
    int gid = 0;  // likewise
    std::string channel;
    int package_expansion_type = 0;
    int upgrade = 0;
    int gray_test = 0;
    std::string version_http;
    std::string repair_http;
    std::string expansion_ab_http;
    std::string server_list_url;
    std::string server_info_url;
    std::string event_reporting_url;
    std::string notice_url;

    // Copies the eleven fields the file carries.
    void SetLocalInfo(const LocalGameInfo& localGameInfo);
};

// Parses the game information text; nullopt when it is not a JSON object.
// An absent or malformed "infos" member gives an empty list.
std::optional<LocalGameInfoList> ParseLocalGameInfoList(const std::string& text);

class GameVersionManager : public Singleton<GameVersionManager> {
public:
    // Builds AppVersion from the application's version name, HotVersion from
    // the preference store, then loads the game information file. Never
    // raises: a version name that is no version leaves AppVersion empty; a
    // stored hot version that cannot be read is taken as AppVersion (with an
    // error line), so a damaged value never turns a launch into a first start.
    // Before the game information file is read, a patch install left staged
    // by an interrupted launch is completed or thrown away (StagedInstall.h);
    // on a first start it is thrown away whatever state it reached.
    void Init();
    // Stores a valid version text as the hot version and saves the store at
    // once. False, with HotVersion and the stored value unchanged, for an
    // invalid text (logged) and when the store could not be saved.
    [[nodiscard]] bool SaveHotVersion(const std::string& hotVersion);
    // No hot version yet, or a newer application package than the hot version.
    bool IsFirstStart() const;

    GameVersion AppVersion;
    GameVersion HotVersion;
    GameInfo gameInfo;

    static constexpr const char* GAME_INFO_PATH = "info/gameinfo.txt";
    static constexpr const char* STR_LOCAL_VERSION_KEY = "tessel_game_version";

private:
    void SettleStagedInstall();
    void LoadGameInfo();
};

}  // namespace Engine::Framework
