// The services the game code starts before the event report manager, and one
// frame of the game code's pumps: shared by the event report tests and the
// game-code program they run as a second process (programs/).
#pragma once

#include <string>

namespace vesk::test {

// Version, platform and system facts, and the game server client aimed at `gameServerBase`.
void StartEventReportServices(const std::string& gameServerBase);
// One frame of the game code: the manager's pump, the server client's, the engine's.
void EventReportFrame();

}  // namespace vesk::test
