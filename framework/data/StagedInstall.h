// StagedInstall: installs one patch archive into the unpack folder all or
// nothing, as far as anything that loads content can see, also across a
// kill or a power cut at any instant.
//
// The steps, in this order:
// 1. Stage (worker thread): the staging folder is emptied, the archive is
//    unpacked into its "files/" folder (the unpack makes the files durable),
//    the staged patch file list gets each file's size, the staging folders
//    are synced, and the marker "complete" is written atomically and synced.
//    The marker names the target version, the archive and every staged file.
// 2. The caller stores the target hot version (main thread). When that
//    fails it calls Discard: nothing in the unpack folder has changed.
// 3. MoveIntoPlace (worker thread): every staged file is renamed over its
//    place in the unpack folder (one file system: no data is copied) and the
//    folders that received files are synced.
// 4. Finish: the marker goes, then the staging folder and the archive.
//
// Files are moved only once the stored hot version is the marker's, so the
// installed files are always exactly those of the stored hot version or a
// committed install that Recover completes. Recover runs at start-up before
// anything is loaded: a staging folder without a valid marker is thrown away;
// with one whose version is newer than the stored hot version, the version
// is stored first; then the moves (idempotent: a file already moved is no
// longer staged) and Finish are run again. A marker older than the stored hot
// version is thrown away, its files would lower what is installed.
//
// Nothing but this class reads the staging folder; the repair check and the
// loaders look only at the files in place.
//
// Thread rule: the operations of one staging folder run one at a time (the
// launcher runs at most one install); an instance only holds paths and may be
// copied to a worker.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Status.h"

namespace Engine::Framework {

class GameVersion;

class StagedInstall {
public:
    static constexpr const char* FILES_FOLDER = "files";
    static constexpr const char* MARKER_NAME = "complete";

    // What the marker records.
    struct Marker {
        std::string version;             // the hot version the install raises to
        std::string archive;             // relative to the unpack folder
        std::vector<std::string> files;  // relative to the unpack folder, "/" separators
    };

    enum class Recovery {
        Nothing,        // no staged install
        Discarded,      // an incomplete or stale one was thrown away
        RolledForward,  // a committed one was completed
        Failed,         // a committed one could not be completed
    };
    struct Recovered {
        Recovery outcome = Recovery::Nothing;
        std::string message;  // for the log; empty for Nothing
    };

    // The unpack folder and the staging folder below it (PathTools by default).
    StagedInstall();
    StagedInstall(std::string unpackFolder, std::string stagingFolder);

    // Step 1. `archive` lies below the unpack folder. On failure the staging
    // folder is emptied again.
    [[nodiscard]] rt::Status Stage(const std::string& archive, const std::string& version,
                                   const std::string& password) const;
    // Steps 3 and 4. On failure the marker stays, so the next start retries.
    [[nodiscard]] rt::Status MoveIntoPlace() const;
    // Deletes the staging folder whatever it holds.
    void Discard() const;
    // Start-up. `saveHotVersion` stores a version (false when it could not).
    // When storing fails the staged install is discarded (nothing was moved);
    // when a move fails the marker stays and the next start tries again.
    Recovered Recover(const GameVersion& storedHotVersion,
                      const std::function<bool(const std::string&)>& saveHotVersion) const;

    // The marker of the staging folder; nullopt when there is none or it is not valid.
    std::optional<Marker> ReadMarker() const;

    // True for a name (relative to the unpack folder) inside the staging
    // folder: no list or archive may place or check files there.
    bool IsStagingName(std::string_view relativeName) const;

    const std::string& unpackFolder() const { return m_unpack; }
    const std::string& stagingFolder() const { return m_staging; }

private:
    std::string FilesFolder() const;
    std::string MarkerPath() const;
    [[nodiscard]] rt::Status WriteSizedFileList(const std::vector<std::string>& staged) const;
    [[nodiscard]] rt::Status WriteMarker(const Marker& marker) const;
    [[nodiscard]] rt::Status Finish(const Marker& marker) const;

    std::string m_unpack;   // ends in "/"
    std::string m_staging;  // ends in "/"
};

}  // namespace Engine::Framework
