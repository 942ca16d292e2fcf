// TmpfsMount: a small tmpfs mounted over a test's folder for as long as the
// object lives, so a whole launch can meet a disk that is full or read-only
// the way a player's is (root ignores file modes, so a mode alone would not
// make a folder read-only for a test run as root). Mounting needs root
// (CAP_SYS_ADMIN); ok() is false, and the test should skip, where it cannot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vesk::test {

class TmpfsMount {
public:
    // Creates `folder` when missing and mounts a tmpfs of `bytes` over it,
    // read-only when `readOnly`.
    TmpfsMount(std::filesystem::path folder, std::uint64_t bytes, bool readOnly = false);
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    // Unmounts (lazily, so a child still inside cannot keep it mounted).
    ~TmpfsMount();

    bool ok() const { return m_mounted; }
    // Why it could not be mounted.
    const std::string& error() const { return m_error; }
    // Writes a filler file until the file system has no block left.
    void Fill() const;

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace vesk::test
