// vesk pack build|list|verify|cat: the signed, password-protected zip
// packages of script, data and map files, their ".index" files and the
// resource mapping files that the packaged file manager reads.
//
// build SRC_DIR OUT_DIR: the ".lua" files below SRC_DIR/data, SRC_DIR/script
// and SRC_DIR/map become packages of the data, script and zipped-map kinds
// (folders and mapping files in docs/formats.md). Each first-level folder of
// a kind is one package; files directly in the kind folder go to a package
// named after the kind. A name-hash collision inside a mapping file lists the
// colliding names by name; a hash shared by two mapping files would let the
// later file shadow the earlier one, so the build refuses it, as it refuses
// a file larger than the game's reader delivers and a name that is not
// UTF-8. Nothing is written before every check passed. Packages, indexes,
// signatures and mapping files an earlier build left below OUT_DIR's package
// folders are removed, so OUT_DIR holds exactly this build (a stale mapping
// file would also escape the cross-mapping check).
//
// cat exits with its own code for each reason it writes nothing (see
// kCatExitCodes), so scripts can tell a wrong password from a missing entry.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/data/CodeSignature.h"
#include "framework/data/NameHash.h"
#include "framework/data/ResMappingFile.h"
#include "framework/data/ZFileBundle.h"
#include "framework/data/ZipFileWithIndex.h"
#include "framework/data/ZipTools.h"
#include "framework/util/VeskAdapter.h"
#include "base/FileIo.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

namespace fs = std::filesystem;
using namespace Engine::Framework;

// One row per kind drives every stage: PlanKind names packages from it, Build writes the mapping
// file, RemoveEarlierBuilds cleans up and Verify looks the mapping up again. packRoot must end in
// "/", since it is joined to a package's name as it stands and also serves as a prefix test.
struct PackKind {
    const char* source;    // folder below SRC_DIR
    const char* packRoot;  // folder of its packages below the data folders
    const char* mapping;   // its mapping file below the data folders
};
// In the order the game reads the mapping files: a later one wins.
constexpr PackKind kKinds[] = {
    {"data", "data/zdata/", "data/res_mapping.byte"},
    {"script", "script/zscript/", "script/zscript/res_mapping.byte"},
    {"map", "data/zmap/", "data/zmap/res_mapping.byte"},
};

// One struct serves all four subcommands, so source is SRC_DIR for build, FILE for list, DIR for
// verify and PACKAGE for cat. Fields a subcommand has no option for stay empty.
struct PackArgs {
    std::string source;
    std::string target;
    std::string passwordFile;
    std::string signingKey;
    std::string name;
};

// pack is relative to OUT_DIR and has no extension: Build appends ".zip" to it, and MappingOf
// records it unchanged as the package's name.
struct PlannedPack {
    std::string pack;  // package name, e.g. "script/zscript/ui"
    std::vector<ZipTools::PackEntry> entries;
};

std::string PasswordOf(const PackArgs& args) {
    return args.passwordFile.empty() ? std::string() : ReadSecretFile(args.passwordFile);
}

// Entry and package names use "/" as separator, and PlanKind searches for that character to find
// the first-level folder.
std::string Generic(const fs::path& p) {
    return p.generic_string();
}

// The packages of one kind, entries sorted by name.
std::vector<PlannedPack> PlanKind(const fs::path& kindDir, const PackKind& kind) {
    // Keyed by package name, so packages come out in name order whatever order the directory walk
    // yields.
    std::map<std::string, PlannedPack> packs;
    for (const auto& item : fs::recursive_directory_iterator(kindDir)) {
        // Must come before the regular-file test, which follows links and would accept a link to a
        // file. A link stops the build even when its name does not end in ".lua".
        if (item.is_symlink()) {
            throw std::runtime_error(Generic(item.path()) + ": links are not packed");
        }
        // Folders arrive here as items of their own; skipping one does not keep the walk from
        // entering it.
        if (!item.is_regular_file()) {
            continue;
        }
        // The name is relative to the kind folder and keeps the first-level folder:
        // script/ui/main.lua becomes entry "ui/main.lua" in package "script/zscript/ui". This is
        // the name that gets hashed and that cat expects.
        const std::string name = Generic(fs::relative(item.path(), kindDir));
        if (item.path().extension() != ".lua") {
            std::cerr << "vesk pack build: skipped (not a .lua file): " << Generic(item.path())
                      << "\n";
            continue;
        }
        if (!NameHash::IsValidUtf8(name)) {
            throw std::runtime_error(Generic(item.path()) + ": the name is not UTF-8");
        }
        // A file of exactly kMaxFileSize bytes still passes. Checking here, while planning, stops
        // the build before it has written anything.
        if (const std::uintmax_t size = item.file_size(); size > ZFile::kMaxFileSize) {
            throw std::runtime_error(Generic(item.path()) + ": " + std::to_string(size) +
                                     " bytes, more than the game reads from a package (" +
                                     std::to_string(ZFile::kMaxFileSize) + ")");
        }
        const auto slash = name.find('/');
        // A file directly in the kind folder has no "/" in its name, so script/boot.lua goes to
        // "script/zscript/script". A first-level folder that is itself called "script" shares that
        // package; the entry names still differ ("boot.lua" against "script/boot.lua").
        const std::string group = slash == std::string::npos ? kind.source : name.substr(0, slash);
        const std::string pack = std::string(kind.packRoot) + group;
        if (!ResMappingFile::IsSafePackName(pack)) {
            throw std::runtime_error("unsafe package name: " + pack);
        }
        PlannedPack& planned = packs[pack];
        planned.pack = pack;
        // The entry carries the file's path, not its bytes; the third member, which would hold
        // content given in memory, stays empty.
        planned.entries.push_back({name, item.path().string(), {}});
    }
    std::vector<PlannedPack> out;
    for (auto& [pack, planned] : packs) {
        // The directory walk has no defined order, so without this sort the same tree could give
        // archives with differently ordered entries.
        std::sort(planned.entries.begin(), planned.entries.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        out.push_back(std::move(planned));
    }
    return out;
}

// The mapping file's records: names by hash, colliding ones by name.
std::vector<ResMappingPack> MappingOf(const std::vector<PlannedPack>& packs) {
    // Counted over all packages of the kind before any record is made, because a hash may collide
    // between two packages. If "a/x.lua" and "b/y.lua" both hashed to 7, uses[7] would be 2 and
    // both would be listed by name, neither by hash.
    std::map<std::int32_t, int> uses;
    for (const PlannedPack& p : packs) {
        for (const auto& e : p.entries) {
            ++uses[NameHash::Of(e.name)];
        }
    }
    std::vector<ResMappingPack> records;
    for (const PlannedPack& p : packs) {
        ResMappingPack record{p.pack, {}, {}};
        for (const auto& e : p.entries) {
            const std::int32_t h = NameHash::Of(e.name);
            if (uses[h] == 1) {
                record.hashes.push_back(h);
            } else {
                record.names.push_back(e.name);
            }
        }
        // Each package yields one record, in the order of packs, and each of its entries lands in
        // exactly one of the two lists.
        records.push_back(std::move(record));
    }
    return records;
}

// The package a file below a package folder belongs to ("script/zscript/ui"
// for ".../ui.zip", ".../ui.index" and ".../ui.zip.sig"); empty for others.
std::string PackOfFile(const fs::path& root, const fs::path& file) {
    const std::string rel = Generic(fs::relative(file, root));
    for (const std::string_view ext :
         {std::string_view(".zip.sig"), std::string_view(".zip"), ZipFileWithIndex::INDEX_EXT}) {
        // The strict size test keeps a path that consists of the extension alone from matching, so
        // an empty result means only that the file is no package file.
        if (rel.size() > ext.size() && rel.ends_with(ext)) {
            return rel.substr(0, rel.size() - ext.size());
        }
    }
    return {};
}

// plans must hold one element per row of kKinds, in the same order, since both are read with the
// same index. A kind without packages has an empty set of built names, so all package files below
// its folder count as stale.
void RemoveEarlierBuilds(const std::string& target,
                         const std::vector<std::vector<PlannedPack>>& plans) {
    const fs::path root(target);
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        std::set<std::string> built;
        for (const PlannedPack& p : plans[k]) {
            built.insert(p.pack);
        }
        // Paths are collected first and deleted after the walk, because whether a directory
        // iterator notices entries removed under it is unspecified.
        std::vector<fs::path> stale;
        std::error_code ec;
        const fs::path folder = root / kKinds[k].packRoot;
        // symlink_status does not follow links, so a link standing in the package folder's place
        // is not walked and nothing behind it is deleted. A folder that does not exist is passed
        // over in the same way.
        if (fs::is_directory(fs::symlink_status(folder, ec))) {
            for (const auto& item : fs::recursive_directory_iterator(folder)) {
                const std::string pack = PackOfFile(root, item.path());
                if (!item.is_directory() && !pack.empty() && pack.starts_with(kKinds[k].packRoot) &&
                    built.count(pack) == 0) {
                    stale.push_back(item.path());
                }
            }
        }
        // Only a kind without packages loses its mapping file here; for the others Build has just
        // written a new one at that path.
        if (plans[k].empty() && fs::exists(fs::symlink_status(root / kKinds[k].mapping, ec))) {
            stale.push_back(root / kKinds[k].mapping);
        }
        for (const fs::path& file : stale) {
            fs::remove(file);
            std::cout << "removed " << Generic(fs::relative(file, root))
                      << " (left by an earlier build)\n";
        }
    }
}

// Works in three stages: plan and check all kinds, write the packages and mapping files, then
// remove what earlier builds left. The password and key files are read first, so an unreadable one
// ends the build before anything is planned.
int Build(const PackArgs& args) {
    const std::string password = PasswordOf(args);
    std::optional<std::string> key;
    if (!args.signingKey.empty()) {
        const auto bytes = ValueOrThrow(ReadWholeFile(args.signingKey));
        key = std::string(bytes.begin(), bytes.end());
    }
    if (!fs::is_directory(args.source)) {
        throw std::runtime_error(args.source + ": not a folder");
    }
    std::vector<std::vector<PlannedPack>> plans;
    std::map<std::int32_t, std::string> seen;  // hash -> "name (mapping)" of earlier kinds
    for (const PackKind& kind : kKinds) {
        const fs::path dir = fs::path(args.source) / kind.source;
        // A missing kind folder adds an empty plan instead of none, which keeps plans aligned with
        // kKinds for the index loops below.
        plans.push_back(fs::is_directory(dir) ? PlanKind(dir, kind) : std::vector<PlannedPack>{});
        // Hashes of the current kind are held apart from seen, because a collision within one
        // mapping file is allowed and MappingOf resolves it by name. Only a match with an earlier
        // kind is an error.
        std::map<std::int32_t, std::string> mine;
        for (const PlannedPack& p : plans.back()) {
            for (const auto& e : p.entries) {
                const std::int32_t h = NameHash::Of(e.name);
                // Equal names collide too: data/ui/x.lua and script/ui/x.lua both have the entry
                // name "ui/x.lua", hence the same hash, and the build stops.
                if (auto it = seen.find(h); it != seen.end()) {
                    throw std::runtime_error("name hash " + std::to_string(h) + " of " + e.name +
                                             " (" + kind.mapping + ") is also that of " +
                                             it->second + ": rename one of them");
                }
                mine.emplace(h, e.name + " (" + kind.mapping + ")");
            }
        }
        // Merged only once the whole kind is checked; no hash in mine can be in seen already, so
        // every element moves over.
        seen.merge(mine);
    }
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        // A kind without packages gets no mapping file; an old one is deleted by
        // RemoveEarlierBuilds.
        if (plans[k].empty()) {
            continue;
        }
        for (const PlannedPack& p : plans[k]) {
            const fs::path zip = fs::path(args.target) / (p.pack + ".zip");
            fs::create_directories(zip.parent_path());
            // The order matters: the index is made from the finished zip, and the signature covers
            // the zip's bytes as read back from disk, so the zip must not change after this call.
            ZipTools::ZipReproducible(p.entries, zip.string(), {}, password);
            ZipFileWithIndex::CreateIndexFile(zip.string());
            if (key) {
                std::string error;
                const auto bytes = ValueOrThrow(ReadWholeFile(zip.string()));
                auto signature =
                    CodeSignature::Sign(*key, std::string(bytes.begin(), bytes.end()), &error);
                if (!signature) {
                    throw std::runtime_error(args.signingKey + ": " + error);
                }
                ThrowIfFailed(WriteWholeFile(zip.string() + std::string(ZFileBundle::SIGNATURE_EXT),
                                             std::string_view(*signature)));
            }
            std::cout << "packed " << p.pack << ".zip (" << p.entries.size() << " files)\n";
        }
        // Written after all packages of the kind, so a failure while packing leaves no new mapping
        // file that names packages not yet made.
        const auto mapping = ResMappingFile::Write(MappingOf(plans[k]));
        ThrowIfFailed(
            WriteWholeFile((fs::path(args.target) / kKinds[k].mapping).string(), mapping));
        std::cout << "mapping " << kKinds[k].mapping << "\n";
    }
    // Comes last, so a build that fails while writing has not yet deleted anything from an earlier
    // one.
    RemoveEarlierBuilds(args.target, plans);
    if (!key) {
        std::cerr << "vesk pack build: packages are unsigned; the game refuses them until "
                     "signed (--signing-key, or vesk sign)\n";
    }
    return 0;
}

// The span only refers to the vector's memory, so the vector must outlive it; a temporary must not
// be passed.
std::span<const std::uint8_t> Span(const std::vector<std::uint8_t>& v) {
    return {v.data(), v.size()};
}

// Decides by the extension alone, without opening the file. Anything that does not end in ".byte"
// is treated by List as a package.
bool IsMappingFile(const std::string& file) {
    return fs::path(file).extension() == ".byte";
}

// Records are printed as Read hands them over, so the listing appears before the end marker is
// known. A wrong marker therefore shows up only in the last line and in exit code 1.
int ListMapping(const std::string& file) {
    const auto bytes = ValueOrThrow(ReadWholeFile(file));
    std::cout << "capacity " << ResMappingFile::ReadCapacity(Span(bytes)) << "\n";
    const std::int32_t marker = ResMappingFile::Read(Span(bytes), [](ResMappingPack&& p) {
        std::cout << "pack " << p.name << ": " << p.hashes.size() << " by hash, " << p.names.size()
                  << " by name\n";
        for (const std::string& name : p.names) {
            std::cout << "  " << name << "\n";
        }
    });
    std::cout << "end marker " << marker
              << (marker == ResMappingFile::MAGIC_NUMBER ? " (ok)" : " (WRONG)") << "\n";
    return marker == ResMappingFile::MAGIC_NUMBER ? 0 : 1;
}

// The result is both printed and tested: VerifyPack compares it with the text "verifies", so
// rewording that string here would make every package fail there. The signature is looked for
// beside the zip, under its full name plus SIGNATURE_EXT.
std::string SignatureState(const std::string& zip) {
    const fs::path sig = zip + std::string(ZFileBundle::SIGNATURE_EXT);
    if (!fs::is_regular_file(sig)) {
        return "missing";
    }
    const auto bytes = ValueOrThrow(ReadWholeFile(zip));
    const auto signature = ValueOrThrow(ReadWholeFile(sig.string()));
    return CodeSignature::VerifyWithBuildKey(
               {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
               {reinterpret_cast<const char*>(signature.data()), signature.size()})
               ? "verifies"
               : "does not verify";
}

// Only reports: a missing signature or an index that does not match is printed and the exit code
// is still 0. VerifyPack is where the same findings become faults.
int ListPackage(const std::string& zip) {
    const std::string indexPath = ZipFileWithIndex::IndexPathFor(zip);
    const auto reader = ZipFileWithIndex::OpenFile(zip, indexPath);
    for (int i = 0; i < reader->EntryCount(); ++i) {
        std::cout << i << "\t" << reader->EntryName(i) << "\n";
    }
    std::cout << "index " << indexPath << ": "
              << (!reader->Index()                ? "absent"
                  : reader->IndexMatchesArchive() ? "matches"
                                                  : "DOES NOT MATCH")
              << "\n";
    std::cout << "signature: " << SignatureState(zip) << "\n";
    return 0;
}

int List(const PackArgs& args) {
    return IsMappingFile(args.source) ? ListMapping(args.source) : ListPackage(args.source);
}

const char* ReadErrorText(ZFileBundle::ReadError why) {
    switch (why) {
        case ZFileBundle::ReadError::WrongPassword:
            return "wrong password";
        case ZFileBundle::ReadError::NotFound:
            return "no such entry";
        // Covers every value but the two above, in line with Cat, which returns kCatDamaged for
        // the same remainder.
        default:
            return "damaged entry: its data does not match its size or CRC";
    }
}

// Every check of one package against the records its mapping file holds.
void VerifyPack(const fs::path& root, const ResMappingPack& record,
                std::vector<std::string>& faults) {
    const std::string zip = (root / (record.name + ".zip")).string();
    // The name comes from the mapping file being checked, not from PlanKind, so it is tested again
    // before the path built from it is used to reach a file.
    if (!ResMappingFile::IsSafePackName(record.name)) {
        faults.push_back("unsafe package name: " + record.name);
        return;
    }
    if (!fs::is_regular_file(zip)) {
        faults.push_back(zip + ": missing");
        return;
    }
    // An unsafe name, a missing zip, a bad signature or a failed open ends the check of this
    // package with a single fault. Faults found after that point are added up, so one run shows
    // them all.
    if (const std::string state = SignatureState(zip); state != "verifies") {
        faults.push_back(zip + ": signature " + state);
        return;
    }
    auto bundle = ZFileBundle::Open(zip, ZipFileWithIndex::IndexPathFor(zip));
    if (!bundle) {
        faults.push_back(zip + ": cannot be opened");
        return;
    }
    const ZipFileWithIndex& reader = *bundle->Reader();
    if (!reader.Index()) {
        faults.push_back(ZipFileWithIndex::IndexPathFor(zip) + ": missing or damaged");
    } else if (!reader.IndexMatchesArchive()) {
        faults.push_back(ZipFileWithIndex::IndexPathFor(zip) + ": does not match its package");
    }
    std::map<std::int32_t, int> entryHashes;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const std::string name = reader.EntryName(i);
        ++entryHashes[NameHash::Of(name)];
        ZFileBundle::ReadError why = ZFileBundle::ReadError::None;
        // The content is not used; loading each entry is the check that it can be decrypted and
        // matches its size and CRC. No password is passed here, as Verify installs it through
        // VeskAdapter beforehand.
        auto file = bundle->LoadZFile(name, why);
        if (!file) {
            faults.push_back(zip + ": " + name + " cannot be read (" + ReadErrorText(why) + ")");
        }
        ZFile::Store(std::move(file));
    }
    // The comparison runs from the mapping to the package: each mapped hash needs an entry, while
    // an entry that the record does not mention raises no fault.
    for (std::int32_t h : record.hashes) {
        if (entryHashes.find(h) == entryHashes.end()) {
            faults.push_back(zip + ": no entry for the mapped hash " + std::to_string(h));
        }
    }
    // These names share their hash with another name, so finding the hash would not show which of
    // them is present; they are looked up by name instead.
    for (const std::string& name : record.names) {
        if (bundle->GetEntryIndex(name) < 0) {
            faults.push_back(zip + ": no entry for the mapped name " + name);
        }
    }
}

int Verify(const PackArgs& args) {
    // Must precede the first VerifyPack call, whose entry reads depend on this password.
    VeskAdapter::SetAdapter(std::make_unique<PasswordAdapter>(PasswordOf(args)));
    std::vector<std::string> faults;
    int mappings = 0;
    for (const PackKind& kind : kKinds) {
        const fs::path mapping = fs::path(args.source) / kind.mapping;
        std::error_code ec;
        // Looks at the path itself without following a link, so a dangling link counts as present
        // and is reported as a fault below instead of being skipped as missing.
        if (!fs::exists(fs::symlink_status(mapping, ec))) {
            continue;
        }
        // Counted before the file is read, so an unreadable mapping file does not also raise "no
        // mapping file".
        ++mappings;
        // The game refuses a link or device in a mapping file's place.
        const rt::Result<std::string> bytes = rt::ReadWholeFile(
            mapping, rt::ReadLimits{.followLinks = false, .regularFileOnly = true});
        if (!bytes.ok()) {
            faults.push_back(bytes.status().message() +
                             " (the game refuses a mapping file that "
                             "is not a regular file)");
            continue;
        }
        std::int32_t marker = 0;
        try {
            const std::string& content = bytes.value();
            // VerifyPack runs while the file is still being parsed, so faults of earlier records
            // are kept if a later one is malformed. An exception, also one from VerifyPack, ends
            // this mapping file only; the loop goes on with the next kind.
            marker = ResMappingFile::Read(
                {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()},
                [&](ResMappingPack&& record) { VerifyPack(args.source, record, faults); });
        } catch (const std::exception& e) {
            faults.push_back(mapping.string() + ": " + e.what());
            continue;
        }
        if (marker != ResMappingFile::MAGIC_NUMBER) {
            faults.push_back(mapping.string() + ": wrong end marker " + std::to_string(marker));
        }
    }
    if (mappings == 0) {
        faults.push_back(args.source + ": no mapping file");
    }
    for (const std::string& fault : faults) {
        std::cerr << "vesk pack verify: " << fault << "\n";
    }
    if (faults.empty()) {
        std::cout << "ok: " << mappings << " mapping files\n";
    }
    return faults.empty() ? 0 : 1;
}

// The exit codes of `pack cat`, each with the reason it wrote nothing (or,
// for the last, why it wrote the entry but still reports a fault).
enum CatExit : int {
    kCatOk = 0,
    // Starts at 3 because 1 and 2 already stand for a package that cannot be opened and for wrong
    // usage. The help text in kCatExitCodes repeats these numbers by hand, so change both
    // together.
    kCatWrongPassword = 3,
    kCatNoSuchEntry = 4,
    kCatDamaged = 5,
    kCatStaleIndex = 6,
};
constexpr const char* kCatExitCodes =
    "Exit codes: 0 written; 1 the package cannot be opened (missing, unsigned, not a zip); "
    "2 usage; 3 wrong password; 4 no such entry; 5 damaged entry; 6 written from the "
    "package's directory, but its index does not list the entry (stale index: build the "
    "packages again).";

// Only the entry's bytes go to stdout and every message goes to stderr, so the output can be piped
// or redirected unchanged.
int Cat(const PackArgs& args) {
    VeskAdapter::SetAdapter(std::make_unique<PasswordAdapter>(PasswordOf(args)));
    auto bundle = ZFileBundle::Open(args.source, ZipFileWithIndex::IndexPathFor(args.source));
    if (!bundle) {
        throw std::runtime_error("cannot open " + args.source);
    }
    const ZipFileWithIndex& reader = *bundle->Reader();
    // True only when an index was loaded, does not list the name, and the zip's own directory
    // does. With no index it stays false and the result is 0; a name absent from both is left to
    // LoadZFile, which leads to exit code 4.
    const bool indexMiss = reader.Index() && reader.IndexedPosition(args.name) < 0 &&
                           reader.DirectoryPosition(args.name) >= 0;
    ZFileBundle::ReadError why = ZFileBundle::ReadError::None;
    auto file = bundle->LoadZFile(args.name, why);
    if (!file) {
        std::cerr << "vesk pack cat: " << args.name << ": " << ReadErrorText(why) << " in "
                  << args.source << "\n";
        switch (why) {
            case ZFileBundle::ReadError::WrongPassword:
                return kCatWrongPassword;
            case ZFileBundle::ReadError::NotFound:
                return kCatNoSuchEntry;
            default:
                return kCatDamaged;
        }
    }
    const auto bytes = file->Bytes();
    // An unformatted write with an explicit length, so zero bytes and line breaks in the entry
    // pass through as they are.
    std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
    // Handed back only after the write, since bytes was obtained from this file; it must not be
    // used below.
    ZFile::Store(std::move(file));
    // Reported after the entry was written, so exit code 6 comes with complete output, unlike 3 to
    // 5.
    if (indexMiss) {
        std::cerr << "vesk pack cat: " << ZipFileWithIndex::IndexPathFor(args.source)
                  << " does not list " << args.name
                  << " (stale index: the entry was found in the package's directory)\n";
        return kCatStaleIndex;
    }
    return kCatOk;
}

}  // namespace

void RegisterPackCommand(CLI::App& app, int& exitCode) {
    CLI::App* pack = app.add_subcommand(
        "pack", "Build and inspect the signed zip packages of scripts, data and maps");
    // Exactly one subcommand per run, which is what lets all four share one PackArgs without
    // overwriting each other's values.
    pack->require_subcommand(1);
    // The callbacks run during parsing, after this function has returned, so each holds a share of
    // args. exitCode is captured by reference and must therefore outlive the parse.
    auto args = std::make_shared<PackArgs>();
    CLI::App* build = pack->add_subcommand(
        "build", "Pack SRC_DIR/{data,script,map} into packages, index and mapping files");
    build->add_option("SRC_DIR", args->source, "Folder with data/, script/ and map/")->required();
    build->add_option("OUT_DIR", args->target, "Data folder to write into")->required();
    build->add_option("--password-file", args->passwordFile, "File holding the package password");
    build->add_option("--signing-key", args->signingKey,
                      "Ed25519 private key (PKCS#8 PEM); writes <package>.zip.sig");
    build->callback(
        [args, &exitCode] { RunReporting("pack build", exitCode, [&] { return Build(*args); }); });
    CLI::App* list = pack->add_subcommand("list", "List a package or a mapping file");
    list->add_option("FILE", args->source, "A .zip package or a res_mapping.byte")->required();
    list->callback(
        [args, &exitCode] { RunReporting("pack list", exitCode, [&] { return List(*args); }); });
    CLI::App* verify =
        pack->add_subcommand("verify", "Check every package a data folder's mapping files name");
    verify->add_option("DIR", args->source, "Data folder written by pack build")->required();
    verify->add_option("--password-file", args->passwordFile, "File holding the package password");
    verify->callback([args, &exitCode] {
        RunReporting("pack verify", exitCode, [&] { return Verify(*args); });
    });
    CLI::App* cat = pack->add_subcommand("cat", "Write one file of a signed package to stdout");
    cat->add_option("PACKAGE", args->source, "The .zip package")->required();
    cat->add_option("NAME", args->name, "Entry name, e.g. ui/main.lua")->required();
    cat->add_option("--password-file", args->passwordFile, "File holding the package password");
    cat->footer(kCatExitCodes);
    cat->callback(
        [args, &exitCode] { RunReporting("pack cat", exitCode, [&] { return Cat(*args); }); });
}

}  // namespace vesk::tool
