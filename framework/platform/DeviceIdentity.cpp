#include "framework/platform/DeviceIdentity.h"

#include <openssl/evp.h>

#include <array>
#include <string>
#include <vector>

#include "base/NoDestructor.h"

namespace Engine::Framework {
namespace {

constexpr std::size_t kMinMaskedLength = 6;

std::string Sha256Hex(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0F]);
    }
    return hex;
}

std::vector<std::string>& Registered() {
    static rt::NoDestructor<std::vector<std::string>> ids;
    return *ids;
}

}  // namespace

std::string DeviceIdentity::Fingerprint(std::string_view id) {
    if (id.empty()) {
        return {};
    }
    // Appended rather than `"#" + text`, which trips a false -Wrestrict in GCC 12.
    std::string fingerprint = "#";
    fingerprint.append(Sha256Hex(id), 0, 8);
    return fingerprint;
}

std::string DeviceIdentity::HashedDeviceId(std::string_view machineId,
                                           std::string_view applicationId) {
    std::string input(machineId);
    input += '\n';
    input += applicationId;
    return Sha256Hex(input).substr(0, 32);
}

void DeviceIdentity::Register(std::string_view id) {
    if (id.size() < kMinMaskedLength) {
        return;
    }
    for (const std::string& known : Registered()) {
        if (known == id) {
            return;
        }
    }
    Registered().emplace_back(id);
}

std::string DeviceIdentity::Mask(std::string text) {
    for (const std::string& id : Registered()) {
        const std::string tag = Fingerprint(id);
        for (std::size_t at = text.find(id); at != std::string::npos;
             at = text.find(id, at + tag.size())) {
            text.replace(at, id.size(), tag);
        }
    }
    return text;
}

void DeviceIdentity::ClearRegistered() {
    Registered().clear();
}

}  // namespace Engine::Framework
