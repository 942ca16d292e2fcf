// LaunchRecord: what the launcher and the game module did in this process,
// for the host's --report file. The launcher states append as they run and
// note how the update went; the game module fills gameModule and gameCode;
// the host sets saved once the run is over.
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
    // Everything the launch had to keep (hot version, player records,
    // settings) reached the disk; the host sets it once the run is over.
    bool saved = true;

    // --- how the update went (UpdateOutcome) ---
    std::string updateFailure;  // why the first failed step of the update failed; empty: none
    bool offline = false;       // no network: no version check was made
    bool storeShown = false;    // the application is below the minimum version

    // Keeps the first reason: what follows a failure is its consequence.
    void NoteUpdateFailed(const std::string& reason) {
        if (updateFailure.empty()) {
            updateFailure = reason.empty() ? std::string("unknown reason") : reason;
        }
    }
    bool UpdateFailed() const { return !updateFailure.empty(); }
    // "failed: <reason>", "store", "offline", "updated" (a patch installed)
    // or "current" (nothing new), in that order of precedence.
    std::string UpdateOutcome() const {
        if (UpdateFailed()) {
            return "failed: " + updateFailure;
        }
        if (storeShown) {
            return "store";
        }
        if (offline) {
            return "offline";
        }
        return installed.empty() ? "current" : "updated";
    }
};
