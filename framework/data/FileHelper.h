// FileHelper: encrypted user-data files: one object serialised with the
// tagged binary serialiser, encrypted by AESHelper (Base64 text) and written
// as the whole file.
//
// SaveFile writes beside the file and renames over it, so a crash or a full
// disk leaves the old record intact. ReadFile lets every error through (a
// missing file, damaged data, a wrong key, an unknown type tag); the caller
// decides.
//
// Thread rule: any thread, once AESHelper's key is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/data/AESHelper.h"
#include "framework/data/SerializeTool.h"
#include "framework/platform/GlobalTools.h"

namespace Engine::Framework {

class FileHelper : public Singleton<FileHelper> {
public:
    // Raised by ReadFile and ReadFileNormal for a file that cannot be read.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Serialises, encrypts and puts the file in place. False when the file
    // could not be written (logged; the old file is untouched). Throws
    // std::logic_error for an unregistered type.
    template <typename T>
    [[nodiscard]] bool SaveFile(const std::string& filePath, const T& userData) const {
        const std::vector<std::uint8_t> plain = form.ToBytes(userData);
        return WriteEncrypted(filePath, plain);
    }

    // Reads, decrypts and deserialises the file as a T.
    template <typename T>
    T ReadFile(const std::string& filePath) const {
        const std::vector<std::uint8_t> plain = AESHelper::Instance().DecryptBytes(ReadAllBytes(filePath));
        return BinarySerializer{}.FromBytes<T>(plain);
    }

    // Deletes the file; false when it did not exist.
    bool ClearFile(const std::string& filePath) const;
    // The file's whole text.
    std::string ReadFileNormal(const std::string& filePath) const;

    BinarySerializer form;

private:
    bool WriteEncrypted(const std::string& filePath, const std::vector<std::uint8_t>& plain) const;
    static std::vector<std::uint8_t> ReadAllBytes(const std::string& filePath);
};

}  // namespace Engine::Framework
