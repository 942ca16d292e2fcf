/*
 * Turns the text of a version reply into a VersionJson record and holds the strict number checks
 * that go with it. Only a text that is not a JSON object yields no record; below that level a bad
 * member falls back to its default and a bad patch entry is left out while the others stay.
 * Versions are checked during reading, but capacities are not: whoever needs the number calls
 * ParseCapacity and deals with nullopt.
 */
#include "app/launcher/VersionJson.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "framework/util/LogUtils.h"
#include "base/JsonParse.h"

using Engine::Framework::LogUtils;

namespace {

// Nothing is converted: "capacity":"123" gives 123 as text, while the bare number 123 gives the
// fallback.
std::string TextMember(const nlohmann::json& object, const char* name, std::string fallback) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

// Ten digits are the length of the int32 maximum, 2147483647, and cannot overflow the 64-bit sum.
// So "0" passes, "01" fails on its leading zero, and "2147483648" fails only at the final
// comparison.
bool IsCanonicalNumber(std::string_view part) {
    if (part.empty() || part.size() > 10 || (part.size() > 1 && part.front() == '0')) {
        return false;
    }
    std::int64_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value <= std::numeric_limits<std::int32_t>::max();
}

std::optional<PatchVersionInfo> ReadPatch(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        LogUtils::LogError("VersionJson: a patch record that is not an object is skipped");
        return std::nullopt;
    }
    PatchVersionInfo patch;
    patch.capacity = TextMember(entry, "capacity", "");
    patch.cdnurl = TextMember(entry, "cdnurl", "");
    patch.clientversion = TextMember(entry, "clientversion", "");
    patch.md5 = TextMember(entry, "md5", "");
    // Only the version decides whether the entry is kept; capacity, address and md5 may be empty
    // in a patch that is returned.
    if (!IsCanonicalVersion(patch.clientversion)) {
        LogUtils::LogError("VersionJson: patch record with clientversion \"" +
                           LogUtils::Printable(patch.clientversion) +
                           "\" skipped: not a canonical X.Y.Z version");
        return std::nullopt;
    }
    return patch;
}

}  // namespace

// "1.2.7" is cut at its two dots into three valid parts. "1.2" has valid parts but only two of
// them, so the count rejects it.
bool IsCanonicalVersion(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        // After a trailing dot, as in "1.2.", start equals the text's length; substr allows that
        // and gives an empty part, which is refused.
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!IsCanonicalNumber(part)) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts == 3;
}

std::optional<std::int64_t> ParseCapacity(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // from_chars alone would accept a leading minus, so "-5" has to be stopped here. Leading zeros
    // are allowed, unlike in versions.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reports a count beyond 64 bits, such as 9223372036854775808, as nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<VersionJson> ParseVersionJson(std::string_view text) {
    std::string error;
    const std::optional<nlohmann::json> parsed = rt::ParseJson(text, error);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json& document = *parsed;
    VersionJson record;
    // A missing state, or one written as "1" or 1.0, leaves the default 0.
    if (const auto it = document.find("state"); it != document.end() && it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        // Out of range reads as a value no caller accepts.
        record.state =
            value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
                ? static_cast<int>(value)
                : -1;
    }
    if (const auto it = document.find("patchlist"); it != document.end() && it->is_array()) {
        for (const auto& entry : *it) {
            // Kept patches stay in the order of the reply.
            if (auto patch = ReadPatch(entry)) {
                record.patchlist.push_back(std::move(*patch));
            }
        }
    }
    if (const auto it = document.find("product"); it != document.end() && it->is_object()) {
        // The product is present even if both texts are empty, so its reader has to test each one.
        record.product = ServerInfo{TextMember(*it, "name", ""), TextMember(*it, "url", "")};
    }
    record.mincsversion = TextMember(document, "mincsversion", VersionJson::kDefault);
    record.appstoreurl = TextMember(document, "appstoreurl", VersionJson::kDefault);
    if (const auto it = document.find("examineversions"); it != document.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (entry.is_string()) {
                record.examineversions.push_back(entry.get<std::string>());
            }
        }
    }
    return record;
}
