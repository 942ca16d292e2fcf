#include "framework/data/StagedInstall.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "framework/data/FileUtils.h"
#include "framework/data/GameVersion.h"
#include "framework/data/PatchFileList.h"
#include "framework/data/PathTools.h"
#include "framework/data/ZipTools.h"
#include "framework/util/LogUtils.h"
#include "base/FileIo.h"
#include "base/JsonParse.h"
#include "runtime/TestStopPoint.h"

namespace Engine::Framework {
namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// What lies at `path`, links not followed; nullopt when nothing does.
std::optional<fs::file_type> TypeAt(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    return status.type();
}

}  // namespace

StagedInstall::StagedInstall()
    : StagedInstall(PathTools::PatchsUnZipPath(), PathTools::PatchsStagingPath()) {}

StagedInstall::StagedInstall(std::string unpackFolder, std::string stagingFolder)
    : m_unpack(WithSlash(std::move(unpackFolder))),
      m_staging(WithSlash(std::move(stagingFolder))) {}

bool StagedInstall::IsStagingName(std::string_view relativeName) const {
    if (!m_staging.starts_with(m_unpack)) {
        return false;
    }
    const std::string_view own = std::string_view(m_staging).substr(m_unpack.size());
    return relativeName.starts_with(own) ||
           relativeName == own.substr(0, own.size() - 1);  // the folder's own name
}

std::string StagedInstall::FilesFolder() const {
    return m_staging + FILES_FOLDER + "/";
}

std::string StagedInstall::MarkerPath() const {
    return m_staging + MARKER_NAME;
}

void StagedInstall::Discard() const {
    std::error_code ec;
    fs::remove_all(m_staging, ec);
    if (ec) {
        LogUtils::LogError("StagedInstall: cannot delete " + m_staging + ": " + ec.message());
    }
}

rt::Status StagedInstall::Stage(const std::string& archive, const std::string& version,
                                const std::string& password) const {
    if (ReadMarker()) {
        return rt::Status::Error("a committed install is still waiting in " + m_staging);
    }
    Discard();
    const auto fail = [this](std::string why) {
        Discard();
        return rt::Status::Error(std::move(why));
    };
    if (rt::Status made = rt::CreateFolders(FilesFolder()); !made.ok()) {
        return fail(made.message());
    }
    if (!ZipTools::UnZip(archive, FilesFolder(), password, true, true)) {
        return fail("the archive " + archive + " did not unpack");
    }
    rt::StopPoint("install.unpacked");

    Marker marker;
    marker.version = version;
    if (archive.starts_with(m_unpack)) {
        marker.archive = archive.substr(m_unpack.size());
    }
    std::set<fs::path> folders{fs::path(m_unpack), fs::path(m_staging), fs::path(FilesFolder())};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(FilesFolder(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_type type = it->symlink_status(ec).type();
        const std::string relative = it->path().lexically_relative(FilesFolder()).generic_string();
        if (type == fs::file_type::directory) {
            folders.insert(it->path());
        } else if (type == fs::file_type::regular && PatchFileList::IsSafeRelativePath(relative) &&
                   !IsStagingName(relative)) {
            marker.files.push_back(relative);
        } else {
            return fail("the archive " + archive +
                        " unpacked something that is no plain file: " + relative);
        }
    }
    if (ec) {
        return fail(rt::PathErrorText(FilesFolder(), ec.value()));
    }
    if (rt::Status listed = WriteSizedFileList(marker.files); !listed.ok()) {
        return fail(listed.message());
    }
    // The marker promises that the staged files survive a power cut.
    if (rt::Status synced = FileUtils::SyncFolders(folders); !synced.ok()) {
        return fail(synced.message());
    }
    if (rt::Status marked = WriteMarker(marker); !marked.ok()) {
        return fail(marked.message());
    }
    rt::StopPoint("install.marked");
    return rt::Status::Ok();
}

rt::Status StagedInstall::WriteSizedFileList(const std::vector<std::string>& staged) const {
    const std::string stagedList = FilesFolder() + PatchFileList::FILE_NAME;
    if (!TypeAt(stagedList)) {
        return rt::Status::Ok();
    }
    rt::Result<std::string> text = rt::ReadWholeFile(stagedList);
    if (!text.ok()) {
        return text.status();
    }
    // Sizes of files this archive does not bring come from the list in place,
    // when it names the same version of the file.
    std::map<std::string, PatchFileList::Entry> installed;
    if (rt::Result<std::string> old = rt::ReadWholeFile(m_unpack + PatchFileList::FILE_NAME);
        old.ok()) {
        for (PatchFileList::Entry& entry : PatchFileList::Parse(old.value())) {
            installed[entry.relativePath] = std::move(entry);
        }
    }
    const std::set<std::string> brought(staged.begin(), staged.end());
    FolderProbe stagedFiles(FilesFolder());
    FolderProbe inPlace(m_unpack);
    std::vector<PatchFileList::Entry> entries = PatchFileList::Parse(text.value());
    for (PatchFileList::Entry& entry : entries) {
        if (brought.contains(entry.relativePath)) {
            entry.size = stagedFiles.PlainFileSize(entry.relativePath);
            continue;
        }
        const auto old = installed.find(entry.relativePath);
        if (old == installed.end() || old->second.version != entry.version) {
            entry.size.reset();
        } else {
            entry.size =
                old->second.size ? old->second.size : inPlace.PlainFileSize(entry.relativePath);
        }
    }
    return rt::ReplaceFileAtomically(stagedList, PatchFileList::Format(entries));
}

rt::Status StagedInstall::WriteMarker(const Marker& marker) const {
    const nlohmann::json document{
        {"version", marker.version}, {"archive", marker.archive}, {"files", marker.files}};
    return rt::ReplaceFileAtomically(MarkerPath(), document.dump());
}

std::optional<StagedInstall::Marker> StagedInstall::ReadMarker() const {
    if (TypeAt(MarkerPath()) != fs::file_type::regular) {
        return std::nullopt;
    }
    rt::Result<std::string> text = rt::ReadWholeFile(MarkerPath());
    if (!text.ok()) {
        return std::nullopt;
    }
    std::string error;
    const std::optional<nlohmann::json> document = rt::ParseJson(text.value(), error);
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto version = document->find("version");
    const auto archive = document->find("archive");
    const auto files = document->find("files");
    if (version == document->end() || !version->is_string() ||
        !GameVersion::IsValid(version->get<std::string>()) || archive == document->end() ||
        !archive->is_string() || files == document->end() || !files->is_array()) {
        return std::nullopt;
    }
    Marker marker{version->get<std::string>(), archive->get<std::string>(), {}};
    if (!marker.archive.empty() && !PatchFileList::IsSafeRelativePath(marker.archive)) {
        return std::nullopt;
    }
    for (const nlohmann::json& file : *files) {
        if (!file.is_string() || !PatchFileList::IsSafeRelativePath(file.get<std::string>())) {
            return std::nullopt;
        }
        marker.files.push_back(file.get<std::string>());
    }
    return marker;
}

rt::Status StagedInstall::MoveIntoPlace() const {
    const std::optional<Marker> marker = ReadMarker();
    if (!marker) {
        return rt::Status::Error("no complete install is staged in " + m_staging);
    }
    std::set<fs::path> changed;
    for (const std::string& file : marker->files) {
        const fs::path source = fs::path(FilesFolder()) / file;
        const std::optional<fs::file_type> type = TypeAt(source);
        if (!type) {
            continue;  // moved by an earlier, interrupted pass
        }
        if (type != fs::file_type::regular) {
            return rt::Status::Error("the staged " + source.string() + " is no plain file");
        }
        if (rt::Status moved = FileUtils::MoveInto(source, m_unpack, file, changed); !moved.ok()) {
            return moved;
        }
        rt::StopPoint("install.moved");
    }
    if (rt::Status synced = FileUtils::SyncFolders(changed); !synced.ok()) {
        return synced;
    }
    return Finish(*marker);
}

rt::Status StagedInstall::Finish(const Marker& marker) const {
    std::error_code ec;
    fs::remove(MarkerPath(), ec);
    if (ec) {
        return rt::Status::Error(rt::PathErrorText(MarkerPath(), ec.value()));
    }
    rt::StopPoint("install.finished");
    Discard();
    if (!marker.archive.empty()) {
        fs::remove(m_unpack + marker.archive, ec);
    }
    return rt::Status::Ok();
}

StagedInstall::Recovered StagedInstall::Recover(
    const GameVersion& storedHotVersion,
    const std::function<bool(const std::string&)>& saveHotVersion) const {
    if (!TypeAt(m_staging)) {
        return {Recovery::Nothing, {}};
    }
    const std::optional<Marker> marker = ReadMarker();
    if (!marker) {
        Discard();
        return {Recovery::Discarded, "an unfinished patch unpack was left behind; discarded it"};
    }
    const GameVersion target(marker->version);
    if (storedHotVersion.IsBigger(target)) {
        Discard();
        return {Recovery::Discarded, "the staged install of " + marker->version +
                                         " is older than the hot version " +
                                         storedHotVersion.StrVersion() + "; discarded it"};
    }
    if (target.IsBigger(storedHotVersion) && !saveHotVersion(marker->version)) {
        // Nothing was moved yet; the archive stays for the next launch.
        Discard();
        return {Recovery::Failed, "the hot version " + marker->version +
                                      " could not be stored; discarded its staged install"};
    }
    if (rt::Status moved = MoveIntoPlace(); !moved.ok()) {
        return {Recovery::Failed, "completing the install of " + marker->version + " failed: " +
                                      moved.message() + "; retried at the next start"};
    }
    return {Recovery::RolledForward, "completed the interrupted install of " + marker->version};
}

}  // namespace Engine::Framework
