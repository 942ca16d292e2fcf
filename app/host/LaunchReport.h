// The --report file of vesk-launcher: one JSON object, written on every exit
// once the flags have parsed.
//
// {"states":[1,2,3,4,7,8],"appVersion":"1.2.0","hotVersion":"1.2.7",
//  "installed":["1.2.6","1.2.7"],"repaired":[],"gameModule":"Game.GameEntry",
//  "gameCode":"1.2.7","storeOpened":false,"update":"updated","saved":true,
//  "exit":"quit"}
//
// update: "current" (nothing new), "updated" (a patch installed), "failed:
// <reason>" (the installed version runs), "offline" (no version check) or
// "store" (the application is below the minimum version).
// saved: false when something the launch had to keep is not on disk.
// exit: "quit" (the game asked), "frames" (the --frames limit), "signal"
// (SIGINT/SIGTERM) or "error".
//
// Thread rule: main thread.
#pragma once

#include <string>

#include "app/launcher/LaunchRecord.h"

std::string LaunchReportJson(const LaunchRecord& record, const std::string& appVersion,
                             const std::string& hotVersion, const std::string& exit);

// Writes the report atomically; false (with a message on stderr) when it cannot.
bool WriteLaunchReport(const std::string& path, const LaunchRecord& record,
                       const std::string& appVersion, const std::string& hotVersion,
                       const std::string& exit);
