// PatchPublish: the files that let plain static hosting (a CDN origin,
// nginx) answer a launcher on its own, written beside the patch archives:
//
//   check_version        the encoded reply body of the version request
//   check_version_gray   the same for the gray-release request
//   repair.json          the repair record (plain JSON)
//
// A version reply does not depend on who asks (the launcher itself keeps the
// patches newer than its hot version), so it can be a file. Each file is
// replaced atomically (rt::ReplaceFileAtomically), so a server never sends
// half of one, and in the order repair record, then version replies: a
// launch that reads a new version reply finds every archive and record it
// leads to. The archives themselves come first (their caller writes them).
//
// The repair record lists every patch of both records, in ascending version
// order: a missing file is repaired from the archive of the patch that
// delivered it, whichever reply the launch took.
//
// Failures throw std::runtime_error with a message for the studio (the
// commands run these at their RunReporting edge).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace vesk::tool {

struct PublishedFiles {
    static constexpr const char* kVersionReply = "check_version";
    static constexpr const char* kGrayVersionReply = "check_version_gray";
    static constexpr const char* kRepairRecord = "repair.json";
};

using RecordJson = nlohmann::ordered_json;

// The version record in `file`: UTF-8 JSON text holding an object whose
// "patchlist" (absent or null: empty) is an array of patches that each have
// a valid "clientversion". A missing file gives {"state":1,"patchlist":[]}
// when `mayBeMissing`, and fails otherwise. Bytes that are not UTF-8 are
// refused with their offset: a reply carries the record as JSON text, which
// cannot hold them.
RecordJson LoadVersionRecord(const std::string& file, bool mayBeMissing);

// Writes the repair record and then both version replies into `folder`.
// Patches whose archive "<clientversion>.zip" lies in `folder` must match it
// in size and MD5 (a launcher would refuse it); patches without one there
// are taken on trust with a warning on stderr, since "cdnurl" may name
// another host. Two records naming one version with different archives are
// refused.
void PublishRecords(const std::filesystem::path& folder, const RecordJson& record,
                    const RecordJson& grayRecord);

}  // namespace vesk::tool
