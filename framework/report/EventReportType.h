// The codes of the game server's analytics events: the event codes (the
// uploaded "event_id") and the steps of the first-run funnel (the
// "sub_event_id" of Funnel events).
#pragma once

#include <string>

namespace Engine::Framework {

enum class EventReportType : int {
    AppInstall = 1000,
    AppStart = 1001,
    AppHeart = 1002,
    Funnel = 1003,
    BtnClick = 1004,
    UiShow = 1005,
    FavorGuide = 1006,
    GameRevive = 1007,
    Feedback = 1008,
    Tutorial = 1009,
    AdTrack = 1010,
    Login = 1011,
    Playtime = 1012,
    AdUnlockTheme = 1013,
    HotUpdate = 1014,
    GameBoard = 8000,
    BlockOffer = 8001,
    BlockAction = 8002,
    GameResult = 8003,
    GameStat = 8004,
};

enum class EventReportFunnelSubNameType : int {
    AppInstall = 1100,
    AppStart = 1200,
    GameLogin = 1300,
    AppLoading = 1400,
    CheckData = 1500,
    Guide1Start = 1600,
    Guide1Pick = 1700,
    Guide1Put = 1800,
    Guide2Start = 1900,
    Guide2Pick = 2000,
    Guide2Put = 2100,
    Guide3Start = 2200,
    Guide3Pick = 2300,
    Guide3Put = 2400,
    CreateBlockData = 2500,
    GamePickBlock = 2600,
    GamePutBlock = 2700,
    GameSetHome = 2750,  // between 2700 and 2800 on purpose
    GameFinish = 2800,
};

// The member name of a funnel step ("Guide1Start"); the decimal value for a
// number that names no member.
std::string FunnelStepName(EventReportFunnelSubNameType step);

}  // namespace Engine::Framework
