#include "framework/data/FileHelper.h"

#include <fstream>
#include <iterator>

#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"
#include "base/FileIo.h"

namespace Engine::Framework {

bool FileHelper::WriteEncrypted(const std::string& filePath,
                                const std::vector<std::uint8_t>& plain) const {
    const std::vector<std::uint8_t> encrypted = AESHelper::Instance().EncryptBytes(plain);
    if (GlobalTools::bIsOpenDebugLog) {
        LogUtils::Log("Save encrypted user data to file: " + filePath);
    }
    if (!FileUtils::WriteFileAtomically(filePath, encrypted)) {
        return false;
    }
    if (GlobalTools::bIsOpenDebugLog) {
        LogUtils::Log("Save complete size: " + std::to_string(encrypted.size()));
    }
    return true;
}

std::vector<std::uint8_t> FileHelper::ReadAllBytes(const std::string& filePath) {
    const rt::Result<std::string> bytes = rt::ReadWholeFile(filePath);
    if (!bytes.ok()) {
        throw Error("cannot read " + bytes.status().message());
    }
    return std::vector<std::uint8_t>(bytes.value().begin(), bytes.value().end());
}

bool FileHelper::ClearFile(const std::string& filePath) const {
    return FileUtils::SafeDelete(filePath);
}

std::string FileHelper::ReadFileNormal(const std::string& filePath) const {
    const std::vector<std::uint8_t> bytes = ReadAllBytes(filePath);
    return {bytes.begin(), bytes.end()};
}

}  // namespace Engine::Framework
