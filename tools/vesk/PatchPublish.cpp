/*
 * Loads version records and turns a normal and a gray one into the three published files.
 * LoadVersionRecord makes sure that each patch has a "clientversion" string GameVersion accepts,
 * and the rest of the code relies on that. PublishRecords merges both lists, compares the archives
 * in the folder with their patches, and only then writes, so conflicting patches or a mismatched
 * archive leave the earlier files untouched. No state is kept between calls.
 */
#include "tools/vesk/PatchPublish.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/data/GameVersion.h"
#include "framework/net/AsyncFileHelper.h"
#include "base/JsonParse.h"
#include "tools/vesk/GameServerEndpoints.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {
namespace {

namespace fs = std::filesystem;
using Engine::Framework::GameVersion;

// Throws a JSON exception when the field is absent or not a string, so records must have the shape
// LoadVersionRecord checks.
std::string VersionOf(const RecordJson& patch) {
    return patch.at("clientversion").get<std::string>();
}

// Every patch of both records once, in ascending version order.
RecordJson AllPatches(const RecordJson& record, const RecordJson& grayRecord) {
    std::map<std::string, RecordJson> byVersion;
    for (const RecordJson* source : {&record, &grayRecord}) {
        for (const RecordJson& patch : source->at("patchlist")) {
            // emplace keeps the first entry when the version is already there. An identical patch
            // in both records is therefore merged silently, and only a differing one is an error.
            // ordered_json compares key order too, so the same fields in another order count as
            // different.
            const auto [it, added] = byVersion.emplace(VersionOf(patch), patch);
            if (!added && it->second != patch) {
                throw std::runtime_error("the record and the gray record name version " +
                                         it->first +
                                         " with different patches; one version has one archive");
            }
        }
    }
    std::vector<RecordJson> patches;
    for (auto& [version, patch] : byVersion) {
        patches.push_back(std::move(patch));
    }
    // The map ordered the versions as text, where "1.10" comes before "1.9"; this sorts them again
    // by GameVersion's own comparison.
    std::stable_sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) {
        return GameVersion(VersionOf(b)).IsBigger(GameVersion(VersionOf(a)));
    });
    return RecordJson(patches);
}

// Lets a number and its string form compare equal: 1024 and "1024" both give 1024. A null gives
// "null", which matches no size or MD5.
std::string TextOf(const RecordJson& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A launcher downloads "cdnurl" and refuses bytes that differ from "capacity"
// and "md5": a reply must not promise an archive the folder does not hold.
void CheckArchives(const fs::path& folder, const RecordJson& patches) {
    for (const RecordJson& patch : patches) {
        const std::string version = VersionOf(patch);
        const fs::path archive = folder / (version + ".zip");
        std::error_code ec;
        if (!fs::is_regular_file(archive, ec)) {
            std::fprintf(stderr,
                         "vesk patch publish: warning: %s is not in %s; its \"cdnurl\" must "
                         "serve it\n",
                         archive.filename().c_str(), folder.c_str());
            continue;
        }
        const std::string size = std::to_string(fs::file_size(archive));
        const std::string md5 =
            Engine::Framework::Net::AsyncFileHelper::GetFileMD5Str(archive.string());
        // A missing "md5" becomes "null", so an archive that is present but has no recorded hash
        // is refused. Only the record's side is lowered, so the match needs lower-case digits from
        // GetFileMD5Str.
        std::string wanted = TextOf(patch.value("md5", RecordJson()));
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (TextOf(patch.value("capacity", RecordJson())) != size || wanted != md5) {
            throw std::runtime_error(archive.string() + " does not match its patch record " +
                                     patch.dump() + " (" + size + " bytes, MD5 " + md5 +
                                     "); a launcher would refuse it");
        }
    }
}

}  // namespace

RecordJson LoadVersionRecord(const std::string& file, bool mayBeMissing) {
    RecordJson record{{"state", 1}, {"patchlist", RecordJson::array()}};
    std::error_code ec;
    if (mayBeMissing && !fs::exists(file, ec)) {
        return record;
    }
    const std::vector<std::uint8_t> bytes = ValueOrThrow(ReadWholeFile(file));
    // A view into `bytes`, which must stay alive until parsing is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const std::optional<std::size_t> bad = FirstNonUtf8Byte(text)) {
        throw std::runtime_error(file + " is not UTF-8 text (byte " + std::to_string(*bad) +
                                 "); a version reply carries the record as JSON text, which "
                                 "must be UTF-8");
    }
    std::string error;
    std::optional<RecordJson> parsed = rt::ParseOrderedJson(text, error);
    if (!parsed) {
        throw std::runtime_error(file + " is not JSON: " + error);
    }
    if (!parsed->is_object()) {
        throw std::runtime_error(file + " is not a JSON object");
    }
    record = std::move(*parsed);
    // operator[] adds a null when the key is absent, so absent and null both end as an empty
    // array. Other keys stay as read: {} becomes {"patchlist":[]}, without a "state".
    RecordJson& list = record["patchlist"];
    if (list.is_null()) {
        list = RecordJson::array();
    }
    if (!list.is_array()) {
        throw std::runtime_error(file + ": \"patchlist\" is not an array");
    }
    for (const RecordJson& existing : list) {
        const RecordJson* version = existing.is_object() && existing.contains("clientversion")
                                        ? &existing.at("clientversion")
                                        : nullptr;
        // The order matters: get<std::string>() would throw on a number before the message below
        // could name the file.
        if (version == nullptr || !version->is_string() ||
            !GameVersion::IsValid(version->get<std::string>())) {
            throw std::runtime_error(
                file + ": a patch without a valid \"clientversion\": " + existing.dump());
        }
    }
    return record;
}

void PublishRecords(const fs::path& folder, const RecordJson& record,
                    const RecordJson& grayRecord) {
    const RecordJson patches = AllPatches(record, grayRecord);
    CheckArchives(folder, patches);
    // Built afresh: other top-level keys of the two records do not reach it.
    const RecordJson repair{{"state", 1}, {"patchlist", patches}};
    ThrowIfFailed(
        WriteWholeFile((folder / PublishedFiles::kRepairRecord).string(), repair.dump() + "\n"));
    // Each reply carries its own record whole, not the merged list, with patches in their original
    // order. A failed write stops here, which can leave a new repair record beside older replies.
    ThrowIfFailed(WriteWholeFile((folder / PublishedFiles::kVersionReply).string(),
                                 GameServerEndpoints::EncodedReply(record.dump())));
    ThrowIfFailed(WriteWholeFile((folder / PublishedFiles::kGrayVersionReply).string(),
                                 GameServerEndpoints::EncodedReply(grayRecord.dump())));
}

}  // namespace vesk::tool
