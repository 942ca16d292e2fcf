/*
 * Derives hashed device ids and hides registered identifiers in text. Register fills a
 * process-wide list, and Mask walks that list, putting each id's Fingerprint in its place. An id
 * must therefore be registered before the text that contains it is masked.
 */
#include "framework/platform/DeviceIdentity.h"

#include "base/Digest.h"

#include <array>
#include <string>
#include <vector>

#include "base/NoDestructor.h"

namespace Engine::Framework {
namespace {

constexpr std::size_t kMinMaskedLength = 6;

// Empty when the digest library failed: callers treat an empty hash as no id.
std::string Sha256Hex(std::string_view data) {
    const auto digest = rt::Sha256(data);
    return digest.ok() ? rt::HexLower(digest.value()) : std::string();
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
    // A failed digest leaves the hash empty, and the result is then a bare "#".
    fingerprint.append(Sha256Hex(id), 0, 8);
    return fingerprint;
}

std::string DeviceIdentity::HashedDeviceId(std::string_view machineId,
                                           std::string_view applicationId) {
    std::string input(machineId);
    // The separator keeps the parts distinct: without it, "ab" with "c" and "a" with "bc" would
    // hash alike.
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
        // The search resumes past the inserted tag: for a 12-character id at position 4, the
        // 9-character tag fills 4 to 12 and the search continues at 13.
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
