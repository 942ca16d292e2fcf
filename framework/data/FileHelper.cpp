#include "framework/data/FileHelper.h"

#include <fstream>
#include <iterator>

#include "framework/data/FileUtils.h"
#include "framework/util/LogUtils.h"

namespace Engine::Framework {

bool FileHelper::WriteEncrypted(const std::string& filePath, const std::vector<std::uint8_t>& plain) const {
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
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        throw Error("cannot open " + filePath);
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw Error("cannot read " + filePath);
    }
    return bytes;
}

bool FileHelper::ClearFile(const std::string& filePath) const { return FileUtils::SafeDelete(filePath); }

std::string FileHelper::ReadFileNormal(const std::string& filePath) const {
    const std::vector<std::uint8_t> bytes = ReadAllBytes(filePath);
    return {bytes.begin(), bytes.end()};
}

}  // namespace Engine::Framework
