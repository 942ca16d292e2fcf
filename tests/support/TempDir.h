// TempDir: a fresh folder under the system's temporary folder, removed with
// everything in it when the object goes. Tests write only below one of these,
// so CTest can run them in parallel.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vesk::test {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // Writes a file below the folder (creating parents) and returns its path.
    std::filesystem::path Write(std::string_view relative, std::string_view content) const;

private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::filesystem::path& path);

}  // namespace vesk::test
