// AtomicFileWriter: writes a new file content beside its target and puts it
// in place with one rename, the mechanism behind rt::ReplaceFileAtomically
// (base/FileIo.h) for callers that stream their bytes.
//
// Open makes a hidden temporary file ".<name><tag>XXXXXX" in the target's
// folder (mode 0644, or the mode given at construction: 0600 for a private
// key); OpenWithPrefix makes "<prefix>XXXXXX" instead, a name
// whose length does not grow with the target's, for targets whose names are
// near the file name limit (RemoveLeftTemporaries sweeps such names); OpenInFolder does the same
// relative to a folder the caller holds open, so that writers of many files in one folder skip
// the path walk each time. Write appends; StartWriteBack asks the kernel to begin writing what
// was written without waiting for it; Commit optionally syncs the data, closes, renames over the
// target and optionally syncs the folder. Until Commit succeeds the target is untouched, and a
// writer that goes without a successful Commit removes its temporary file. Every temporary name
// of the project comes from here (the random part is six letters or digits).
//
// Thread rule: one thread at a time per writer. Move-only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "base/TemporaryNames.h"
#include "base/UniqueFd.h"

namespace rt {

class AtomicFileWriter {
public:
    // Data: the file's bytes reach the disk before the rename; the folder's
    // sync (for the rename itself) is left to the caller, who may batch it.
    enum class Sync { None, Data, DataAndFolder };

    // The mode the target gets; the temporary has it from the start, so a
    // private file is never readable by others, not even half written.
    static constexpr unsigned kPublicMode = 0644;
    static constexpr unsigned kPrivateMode = 0600;

    explicit AtomicFileWriter(unsigned mode = kPublicMode) : m_mode(mode) {}
    AtomicFileWriter(AtomicFileWriter&&) noexcept = default;
    AtomicFileWriter& operator=(AtomicFileWriter&&) noexcept;
    ~AtomicFileWriter();

    // REQUIRES: not open. The target's folder must exist.
    Status Open(const std::filesystem::path& target,
                std::string_view tag = TemporaryNames::kAtomicTag);
    // REQUIRES: not open; prefix starts with '.' and holds no '/'.
    Status OpenWithPrefix(const std::filesystem::path& target, std::string_view prefix);
    // REQUIRES: not open; `folder` is an open directory (of target's folder)
    // that stays open until Commit or the writer's end. `target` names the
    // file for messages; only its last component is used below `folder`.
    Status OpenInFolder(int folder, const std::filesystem::path& target, std::string_view prefix);
    // As OpenInFolder, for a target the caller knows is absent (in a folder it
    // has just made, so no file stands there to be protected): the file is
    // made under the target's own name (failing if one exists), which spares
    // the rename. Until Commit it is removed like a temporary, but a crash can
    // leave it partly written, in that new folder.
    Status OpenNewInFolder(int folder, const std::filesystem::path& target);
    // REQUIRES: open.
    Status Write(const void* data, std::size_t size);
    // REQUIRES: open. After it returns, the writer is closed either way; on
    // failure the temporary file is gone and the target keeps its old content.
    Status Commit(Sync sync);
    // REQUIRES: open. Starts the write-back of everything written so far;
    // a later fsync of the file then waits only for what is still in flight.
    void StartWriteBack() const;

    // The temporary file's path; after OpenInFolder, its name within the folder.
    const std::string& temporaryPath() const { return m_temporary; }

    // Removes the regular files of `folder` named like OpenWithPrefix's
    // temporaries ("<prefix>" and six characters), left by a writer that
    // never reached Commit or its destructor (a killed process). Links and
    // other names are left alone; failures are ignored (the files only cost room).
    static void RemoveLeftTemporaries(const std::filesystem::path& folder, std::string_view prefix);
    // The same for the temporaries Open(target) makes for this one target.
    // REQUIRES: no other writer of `target` is open.
    static void RemoveLeftTemporariesOf(const std::filesystem::path& target,
                                        std::string_view tag = TemporaryNames::kAtomicTag);

private:
    void Discard();
    // unique: `temporary` ends in the random part, replaced until a new name is found.
    Status OpenTemporary(int folder, const std::filesystem::path& target, std::string temporary,
                         bool unique = true);
    int FolderFd() const;

    std::filesystem::path m_target;
    // Relative to m_folder when that is held, else a path of its own.
    std::string m_temporary;
    std::string m_targetName;
    int m_folder = -1;  // not owned
    unsigned m_mode = kPublicMode;
    UniqueFd m_fd;
};

}  // namespace rt
