// LaunchRecord: what the launcher and the game module did in this process,
// for the host's --report file. The launcher states append as they run; the
// game module fills gameModule and gameCode.
//
// Thread rule: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct LaunchRecord {
    std::vector<int> states;  // launcher state ids entered, in order, repeats kept
    std::vector<std::string>
        installed;                      // "clientversion" of each patch archive unpacked completely
    std::vector<std::string> repaired;  // likewise for repair archives
    std::optional<std::string> gameModule;  // full type name of the entry module that runs
    std::string gameCode = "shipped";  // "shipped", or the version the running code is signed for
    bool storeOpened = false;          // the store page was opened
    std::string error;  // why the game could not start (the host then exits 1); empty: none
};
