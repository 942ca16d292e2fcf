/*
 * Turns a funnel step into readable text, falling back to the decimal number when no case matches.
 */
#include "framework/report/EventReportType.h"

namespace Engine::Framework {

std::string FunnelStepName(EventReportFunnelSubNameType step) {
    using S = EventReportFunnelSubNameType;
    // The enum has a fixed int type, so a cast can produce a value without a member and the
    // default is reachable: 2750 gives "GameSetHome", 2650 gives "2650". A step added to the enum
    // needs its own case here, because the default would otherwise return its number and can keep
    // the compiler from warning about the gap.
    switch (step) {
        case S::AppInstall:
            return "AppInstall";
        case S::AppStart:
            return "AppStart";
        case S::GameLogin:
            return "GameLogin";
        case S::AppLoading:
            return "AppLoading";
        case S::CheckData:
            return "CheckData";
        case S::Guide1Start:
            return "Guide1Start";
        case S::Guide1Pick:
            return "Guide1Pick";
        case S::Guide1Put:
            return "Guide1Put";
        case S::Guide2Start:
            return "Guide2Start";
        case S::Guide2Pick:
            return "Guide2Pick";
        case S::Guide2Put:
            return "Guide2Put";
        case S::Guide3Start:
            return "Guide3Start";
        case S::Guide3Pick:
            return "Guide3Pick";
        case S::Guide3Put:
            return "Guide3Put";
        case S::CreateBlockData:
            return "CreateBlockData";
        case S::GamePickBlock:
            return "GamePickBlock";
        case S::GamePutBlock:
            return "GamePutBlock";
        case S::GameSetHome:
            return "GameSetHome";
        case S::GameFinish:
            return "GameFinish";
        default:
            return std::to_string(static_cast<int>(step));  // no member: its number
    }
}

}  // namespace Engine::Framework
