/*
 * Ties a uniquely named folder to the life of an object: the constructor creates it, Write fills
 * it and the destructor deletes it with its contents. ReadFile stands apart and reads any path.
 */
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vesk::test {

TempDir::TempDir() {
    // mkdtemp overwrites the six X characters in place, so the string must be writable and holds
    // the final path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view content) const {
    // relative_path drops a leading slash; joining "/a/b" as it is would discard m_path.
    const std::filesystem::path target = m_path / std::filesystem::path(relative).relative_path();
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return target;
}

// A file that cannot be opened gives an empty string, not an exception.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vesk::test
