/*
 * Turns JSON into compact text, encrypts it with the shared AESHelper and writes the bytes below
 * the base folder, so the helper's key must be set before the call.
 */
#include "tests/support/DataTableFiles.h"

#include <filesystem>
#include <fstream>

#include "framework/data/AESHelper.h"

namespace vesk::test {

std::string WriteTable(const std::string& baseFolder, const std::string& fileName,
                       const nlohmann::json& records) {
    const std::filesystem::path path = std::filesystem::path(baseFolder) / "data" / fileName;
    std::filesystem::create_directories(path.parent_path());
    const std::string text = records.dump();
    const std::vector<std::uint8_t> encrypted =
        Engine::Framework::AESHelper::Instance().EncryptBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Truncating lets a second call with the same name replace the earlier table completely.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encrypted.data()),
              static_cast<std::streamsize>(encrypted.size()));
    return path.string();
}

}  // namespace vesk::test
