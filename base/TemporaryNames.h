// TemporaryNames: every name this program gives a file that is not yet, or
// no longer, the file it stands for. Sweeps that remove left-overs and checks
// that keep such names out of an install read them from here, so a new
// temporary cannot be missed by either.
//
// Thread rule: constants only.
#pragma once

#include <string_view>

namespace rt::TemporaryNames {

// The random part that ends an atomic writer's temporary name: six letters
// or digits in place of these.
inline constexpr std::string_view kRandomPart = "XXXXXX";

// An atomic write beside its target: ".<name>" + tag + random part; the tag
// is "." unless the writer names its own.
inline constexpr std::string_view kAtomicTag = ".";

// The unzip's temporaries in the folder it fills: this prefix and the random
// part, whatever the entry is called (a name built from the entry's would
// pass the file name limit for long entry names).
inline constexpr std::string_view kUnzipPrefix = ".vesk-unzip-";

// A download in progress: "<target>" + this, kept across runs to resume.
inline constexpr std::string_view kDownloadSuffix = ".download";

// What a download in progress was validated against (ETag, length):
// "<target>.download" + this.
inline constexpr std::string_view kValidatorSuffix = ".validator";

// The preference store's next content, and its previous one kept until the
// next is in place: "<file>" + these.
inline constexpr std::string_view kPreferenceNextSuffix = ".tmp";
inline constexpr std::string_view kPreferenceBackupSuffix = ".bak";

}  // namespace rt::TemporaryNames
