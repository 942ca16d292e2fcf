// VersionJson, PatchVersionInfo, ServerInfo: the version record a version
// server (or a repair address) returns, and its strict reader.
//
// {"state":1,"patchlist":[{"capacity":"123","cdnurl":"https://...",
//   "clientversion":"1.2.7","md5":"..."}],"product":{"name":"..","url":".."},
//  "mincsversion":"3","appstoreurl":"...","examineversions":["1.2.0"]}
//
// Reading: the text must be a JSON object, else there is no record. A member
// of the wrong JSON type counts as absent; absent lists are empty, an absent
// "product" is absent, absent texts hold kDefault. A patch record whose
// "clientversion" is not a canonical version (digits only, no sign, no
// leading zeros, each part a 32-bit integer) is dropped with a log line: that
// text names a file, so it must be exact. "capacity" is kept as text; the
// download states read it with ParseCapacity.
//
// Thread rule: plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PatchVersionInfo {
    std::string capacity;       // decimal bytes of the archive
    std::string cdnurl;         // download address
    std::string clientversion;  // hot version once applied; the archive's file name
    std::string md5;            // hex, compared without regard to case
};

struct ServerInfo {
    std::string name;
    std::string url;
};

struct VersionJson {
    static constexpr const char* kDefault = "";
    int state = 0;
    std::vector<PatchVersionInfo> patchlist;
    std::optional<ServerInfo> product;
    std::string mincsversion = kDefault;
    std::string appstoreurl = kDefault;
    std::vector<std::string> examineversions;
};

// The record in `text`, or nullopt when it is not a JSON object.
std::optional<VersionJson> ParseVersionJson(std::string_view text);

// "X.Y.Z" with each part "0" or digits without a leading zero, within int32.
bool IsCanonicalVersion(std::string_view text);

// A decimal 64-bit byte count (digits only), or nullopt.
std::optional<std::int64_t> ParseCapacity(std::string_view text);
