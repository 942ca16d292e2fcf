// AtomicFileWriter: writes a new file content beside its target and puts it
// in place with one rename, the mechanism behind rt::ReplaceFileAtomically
// (base/FileIo.h) for callers that stream their bytes.
//
// Open makes a hidden temporary file ".<name><tag>XXXXXX" in the target's
// folder (mode 0644); OpenWithPrefix makes "<prefix>XXXXXX" instead, a name
// whose length does not grow with the target's, for targets whose names are
// near the file name limit (RemoveLeftTemporaries sweeps such names); Write appends; Commit
// optionally syncs the data, closes, renames over the target and optionally syncs the folder. Until
// Commit succeeds the target is untouched, and a writer that goes without a successful Commit
// removes its temporary file.
//
// Thread rule: one thread at a time per writer. Move-only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "base/UniqueFd.h"

namespace rt {

class AtomicFileWriter {
public:
    enum class Sync { None, DataAndFolder };

    AtomicFileWriter() = default;
    AtomicFileWriter(AtomicFileWriter&&) noexcept = default;
    AtomicFileWriter& operator=(AtomicFileWriter&&) noexcept;
    ~AtomicFileWriter();

    // REQUIRES: not open. The target's folder must exist.
    Status Open(const std::filesystem::path& target, std::string_view tag = ".");
    // REQUIRES: not open; prefix starts with '.' and holds no '/'.
    Status OpenWithPrefix(const std::filesystem::path& target, std::string_view prefix);
    // REQUIRES: open.
    Status Write(const void* data, std::size_t size);
    // REQUIRES: open. After it returns, the writer is closed either way; on
    // failure the temporary file is gone and the target keeps its old content.
    Status Commit(Sync sync);

    const std::string& temporaryPath() const { return m_temporary; }

    // Removes the regular files of `folder` named like OpenWithPrefix's
    // temporaries ("<prefix>" and six characters), left by a writer that
    // never reached Commit or its destructor (a killed process). Links and
    // other names are left alone; failures are ignored (the files only cost room).
    static void RemoveLeftTemporaries(const std::filesystem::path& folder, std::string_view prefix);

private:
    void Discard();
    Status OpenTemporary(const std::filesystem::path& target, std::string temporary);

    std::filesystem::path m_target;
    std::string m_temporary;
    UniqueFd m_fd;
};

}  // namespace rt
