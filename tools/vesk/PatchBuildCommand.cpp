// vesk patch build: makes one hot-update patch from two folders laid out
// like the writable data folder. A file changed when its bytes differ or it
// is new; a file of OLD_DIR missing from NEW_DIR is refused (a patch cannot
// remove files). The archive OUT_DIR/X.Y.Z.zip holds the changed files in
// path order, then the cumulative "patchfiles.txt" (the previous list with
// every changed file set to X.Y.Z, sorted by path), packed reproducibly: the
// same input gives the same bytes. "patchfiles.txt" at the root of either
// folder is the list itself and never compared. The patch record is printed
// as one JSON object on stdout; --record also puts it into a version
// record's "patchlist", kept in ascending version order, and publishes the
// version replies and the repair record beside the archive (PatchPublish.h),
// so static hosting can answer launchers. An archive already published under
// its name is never rewritten: caches keep it for good, so a build that would
// change its bytes is refused (the same bytes again are fine).
//
// vesk patch publish ROOT: writes the same replies and repair record again
// from the given records, for a record edited by hand or a gray release.
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/data/GameVersion.h"
#include "framework/data/PatchFileList.h"
#include "framework/data/ZipTools.h"
#include "framework/net/AsyncFileHelper.h"
#include "base/JsonParse.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/PatchPublish.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {
namespace {

namespace fs = std::filesystem;
using Engine::Framework::GameVersion;
using Engine::Framework::PatchFileList;
using Engine::Framework::ZipTools;
using Json = nlohmann::ordered_json;

struct BuildArgs {
    std::string version;
    std::string fromDir;
    std::string toDir;
    std::string outDir;
    std::string baseUrl;
    std::string prevList;
    std::string record;
    std::string grayRecord;
};

struct PublishArgs {
    std::string root;
    std::string record;
    std::string grayRecord;
};

// Regular files below root by "/"-separated relative path; the list at the
// root is left out. Links and other kinds of file are refused: a patch
// carries bytes, not links that could point anywhere.
std::map<std::string, fs::path> FilesBelow(const fs::path& root) {
    std::map<std::string, fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::directory_entry& item = *it;
        const std::string relative = item.path().lexically_relative(root).generic_string();
        if (item.is_symlink()) {
            throw std::runtime_error(item.path().string() +
                                     " is a link; a patch carries files only");
        }
        if (item.is_directory()) {
            continue;
        }
        if (!item.is_regular_file()) {
            throw std::runtime_error(item.path().string() + " is not a regular file");
        }
        if (relative == PatchFileList::FILE_NAME) {
            continue;
        }
        if (!PatchFileList::IsSafeRelativePath(relative)) {
            throw std::runtime_error("\"" + relative +
                                     "\" cannot be listed in the patch file list "
                                     "(a \"\\\", \"|\" or line break in its name)");
        }
        files.emplace(relative, item.path());
    }
    return files;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) {
        return false;
    }
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    if (!left || !right) {
        throw std::runtime_error("cannot read " + (left ? b : a).string());
    }
    std::vector<char> bufferLeft(1 << 16);
    std::vector<char> bufferRight(1 << 16);
    for (;;) {
        left.read(bufferLeft.data(), static_cast<std::streamsize>(bufferLeft.size()));
        right.read(bufferRight.data(), static_cast<std::streamsize>(bufferRight.size()));
        if (left.bad() || right.bad()) {
            throw std::runtime_error("cannot read " + a.string() + " or " + b.string());
        }
        if (left.gcount() != right.gcount() ||
            !std::equal(bufferLeft.begin(), bufferLeft.begin() + left.gcount(),
                        bufferRight.begin())) {
            return false;
        }
        if (left.gcount() == 0) {
            return true;
        }
    }
}

// The previous list: --prev-list, else the list at the root of OLD_DIR, else empty.
std::map<std::string, std::string> PreviousList(const BuildArgs& args) {
    std::string path = args.prevList;
    if (path.empty()) {
        const fs::path inOld = fs::path(args.fromDir) / PatchFileList::FILE_NAME;
        std::error_code ec;
        if (!fs::is_regular_file(inOld, ec)) {
            return {};
        }
        path = inOld.string();
    }
    const std::vector<std::uint8_t> bytes = ValueOrThrow(ReadWholeFile(path));
    std::map<std::string, std::string> list;
    int lineNumber = 0;
    for (const auto& entry : PatchFileList::Parse(
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        ++lineNumber;
        if (!PatchFileList::IsSafeRelativePath(entry.relativePath) ||
            !GameVersion::IsCanonical(entry.version)) {
            throw std::runtime_error(path + ": entry " + std::to_string(lineNumber) +
                                     " is not \"relative/path|X.Y.Z\"");
        }
        list[entry.relativePath] = entry.version;
    }
    return list;
}

// Changed files of NEW_DIR, by relative path.
std::map<std::string, fs::path> ChangedFiles(const BuildArgs& args) {
    const auto oldFiles = FilesBelow(args.fromDir);
    const auto newFiles = FilesBelow(args.toDir);
    for (const auto& [relative, path] : oldFiles) {
        if (newFiles.find(relative) == newFiles.end()) {
            throw std::runtime_error(relative + " is in " + args.fromDir + " but not in " +
                                     args.toDir + "; a patch cannot remove a file");
        }
    }
    std::map<std::string, fs::path> changed;
    for (const auto& [relative, path] : newFiles) {
        const auto old = oldFiles.find(relative);
        if (old == oldFiles.end() || !SameBytes(old->second, path)) {
            changed.emplace(relative, path);
        }
    }
    return changed;
}

std::string TrimmedBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// Adds or replaces the patch (same version) and sorts the list by version.
void AddPatch(Json& record, const Json& patch) {
    const GameVersion version(patch.at("clientversion").get<std::string>());
    std::vector<std::pair<GameVersion, Json>> patches;
    for (const Json& existing : record.at("patchlist")) {
        GameVersion existingVersion(existing.at("clientversion").get<std::string>());
        if (!existingVersion.IsEqual(version)) {
            patches.emplace_back(std::move(existingVersion), existing);
        }
    }
    patches.emplace_back(version, patch);
    std::stable_sort(patches.begin(), patches.end(),
                     [](const auto& a, const auto& b) { return b.first.IsBigger(a.first); });
    Json list = Json::array();
    for (auto& entry : patches) {
        list.push_back(std::move(entry.second));
    }
    record["patchlist"] = std::move(list);
}

void SaveRecord(const std::string& recordFile, const Json& record) {
    const std::string text = record.dump(2) + "\n";
    ThrowIfFailed(WriteWholeFile(recordFile, std::string_view(text)));
}

// Progress on stderr while packing, redrawn in place on a terminal; nothing
// when stderr is a file (the summary line follows either way).
std::function<void(double)> PackingProgress() {
    if (::isatty(STDERR_FILENO) == 0) {
        return {};
    }
    return [](double done) {
        std::fprintf(stderr, "\rvesk patch build: packing %3d%%", static_cast<int>(done * 100.0));
        if (done >= 1.0) {
            std::fprintf(stderr, "\n");
        }
        std::fflush(stderr);
    };
}

// Packs into the archive's place, unless an archive of that name is
// published already: then the new bytes go to a scratch file beside it and
// must equal the published ones.
void PackOnce(const std::vector<ZipTools::PackEntry>& pack, const fs::path& archive) {
    std::error_code ec;
    if (!fs::exists(archive, ec)) {
        ZipTools::ZipReproducible(pack, archive.string(), PackingProgress());
        return;
    }
    const fs::path scratch = archive.parent_path() / ("." + archive.filename().string() + ".new");
    ZipTools::ZipReproducible(pack, scratch.string(), PackingProgress());
    const bool same = SameBytes(scratch, archive);
    fs::remove(scratch, ec);
    if (!same) {
        throw std::runtime_error(archive.string() +
                                 " is published already with other bytes; an archive is never "
                                 "rewritten under its name (caches keep it), so give the patch "
                                 "a new version");
    }
}

int Build(const BuildArgs& args) {
    std::optional<Json> record;
    std::optional<Json> grayRecord;
    if (!args.record.empty()) {
        record = LoadVersionRecord(args.record, true);
    }
    if (!args.grayRecord.empty()) {
        grayRecord = LoadVersionRecord(args.grayRecord, false);
    }
    const auto changed = ChangedFiles(args);
    std::map<std::string, std::string> list = PreviousList(args);
    for (const auto& [relative, path] : changed) {
        list[relative] = args.version;
    }
    std::vector<PatchFileList::Entry> entries;
    for (const auto& [relative, version] : list) {
        entries.push_back({relative, version});
    }
    std::vector<ZipTools::PackEntry> pack;
    for (const auto& [relative, path] : changed) {
        pack.push_back({relative, path.string(), {}});
    }
    // The list last: an archive cut short never names files it lacks.
    pack.push_back({PatchFileList::FILE_NAME, {}, PatchFileList::Format(entries)});

    fs::create_directories(args.outDir);
    const fs::path archive = fs::path(args.outDir) / (args.version + ".zip");
    PackOnce(pack, archive);
    const std::string md5 =
        Engine::Framework::Net::AsyncFileHelper::GetFileMD5Str(archive.string());
    if (md5.empty()) {
        throw std::runtime_error("cannot read back " + archive.string());
    }
    Json patch;
    patch["capacity"] = std::to_string(fs::file_size(archive));
    patch["cdnurl"] = TrimmedBaseUrl(args.baseUrl) + "/" + args.version + ".zip";
    patch["clientversion"] = args.version;
    patch["md5"] = md5;
    if (record) {
        AddPatch(*record, patch);
        // Published first: a record that cannot be published stays as it was.
        PublishRecords(args.outDir, *record, grayRecord ? *grayRecord : *record);
        SaveRecord(args.record, *record);
    }
    std::fprintf(stderr, "vesk patch build: %zu changed file(s), %zu listed, %s: %s bytes\n",
                 changed.size(), entries.size(), archive.string().c_str(),
                 patch["capacity"].get<std::string>().c_str());
    std::fprintf(stdout, "%s\n", patch.dump().c_str());
    return 0;
}

int Publish(const PublishArgs& args) {
    const Json record = LoadVersionRecord(args.record, false);
    const Json grayRecord =
        args.grayRecord.empty() ? record : LoadVersionRecord(args.grayRecord, false);
    PublishRecords(args.root, record, grayRecord);
    std::fprintf(stderr, "vesk patch publish: %s: %s, %s and %s written\n", args.root.c_str(),
                 PublishedFiles::kRepairRecord, PublishedFiles::kVersionReply,
                 PublishedFiles::kGrayVersionReply);
    return 0;
}

std::string CheckCanonicalVersion(const std::string& text) {
    return GameVersion::IsCanonical(text)
               ? std::string()
               : "\"" + text + "\" is not a version X.Y.Z (decimal numbers, no leading zeros)";
}

std::string CheckHttpUrl(const std::string& text) {
    const bool http = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
    return http ? std::string() : "\"" + text + "\" is not an http:// or https:// address";
}

}  // namespace

void RegisterPatchBuildCommand(CLI::App& patch, int& exitCode) {
    auto args = std::make_shared<BuildArgs>();
    CLI::App* build = patch.add_subcommand(
        "build",
        "Make the patch archive OUT_DIR/X.Y.Z.zip of the files that changed from "
        "OLD_DIR to NEW_DIR, and print its patch record");
    build->add_option("--version", args->version, "The patch's version X.Y.Z")
        ->required()
        ->check(CLI::Validator(CheckCanonicalVersion, "X.Y.Z"));
    build->add_option("--from", args->fromDir, "The data folder before the patch (OLD_DIR)")
        ->required()
        ->check(CLI::ExistingDirectory);
    build->add_option("--to", args->toDir, "The data folder after the patch (NEW_DIR)")
        ->required()
        ->check(CLI::ExistingDirectory);
    build->add_option("--out", args->outDir, "Folder for the archive (created when missing)")
        ->required();
    build->add_option("--base-url", args->baseUrl, "Address the archives are served from")
        ->required()
        ->check(CLI::Validator(CheckHttpUrl, "URL"));
    build
        ->add_option("--prev-list", args->prevList,
                     "The previous patch file list (default: patchfiles.txt in OLD_DIR, if any)")
        ->check(CLI::ExistingFile);
    CLI::Option* record = build->add_option(
        "--record", args->record,
        "Version record file whose \"patchlist\" gets this patch (created when missing); its "
        "replies and the repair record are then published in OUT_DIR");
    build
        ->add_option("--gray-record", args->grayRecord,
                     "Version record of the gray-release reply (default: the --record one)")
        ->check(CLI::ExistingFile)
        ->needs(record);
    build->callback(
        [args, &exitCode] { RunReporting("patch build", exitCode, [&] { return Build(*args); }); });
}

void RegisterPatchPublishCommand(CLI::App& patch, int& exitCode) {
    auto args = std::make_shared<PublishArgs>();
    CLI::App* publish = patch.add_subcommand(
        "publish",
        "Write the version replies (check_version, check_version_gray) and the repair record "
        "(repair.json) into ROOT, beside the archives, for static hosting");
    publish->add_option("ROOT", args->root, "The folder of the archives (--out of build)")
        ->required()
        ->check(CLI::ExistingDirectory);
    publish->add_option("--record", args->record, "Version record of the check_version reply")
        ->required()
        ->check(CLI::ExistingFile);
    publish
        ->add_option("--gray-record", args->grayRecord,
                     "Version record of the check_version_gray reply (default: --record)")
        ->check(CLI::ExistingFile);
    publish->callback([args, &exitCode] {
        RunReporting("patch publish", exitCode, [&] { return Publish(*args); });
    });
}

}  // namespace vesk::tool
