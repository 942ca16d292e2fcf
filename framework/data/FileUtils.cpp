#include "framework/data/FileUtils.h"

#include "base/RelativeName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "base/FileIo.h"
#include "framework/data/PathTools.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"
#include "runtime/Routine.h"
#include "runtime/RoutineRunner.h"
#include "runtime/WebRequest.h"

namespace Engine::Framework {
namespace fs = std::filesystem;

namespace {

// The engine request type's name, as failures of WWWLoadFile report it.
constexpr std::string_view kRequestTypeName = "WebRequest";

void LogPathError(std::string_view path, std::string_view error) {
    LogUtils::LogError(std::string(path) + "\n" + std::string(error));
}

std::string ErrnoText() {
    return std::strerror(errno);
}

// The outcome is read only after the request is done: an error raised
// during the wait must not be reported as success.
void ReportText(const rt::WebRequest& request,
                const std::function<void(bool, std::string)>& callBack) {
    if (!callBack) {
        return;
    }
    if (!request.error().empty()) {
        callBack(false, request.error());
        return;
    }
    callBack(true, request.text());
}

// Waits on the main thread's routine pass, so the frame goes on meanwhile; a
// request already done (a local file) reports before the routine's start returns.
rt::Routine DeliverText(std::unique_ptr<rt::WebRequest> request,
                        std::function<void(bool, std::string)> callBack) {
    co_await rt::WaitFor(*request);
    ReportText(*request, callBack);
}

}  // namespace

std::unique_ptr<std::istream> FileUtils::PlatformLoadFile(const std::string& filePath) {
    if (filePath.find("://") != std::string::npos) {
        return WWWLoadFile(filePath);
    }
    return SafeOpenRead(filePath);
}

std::unique_ptr<std::istream> FileUtils::WWWLoadFile(const std::string& filePath) {
    const std::unique_ptr<rt::WebRequest> request = rt::WebRequest::GetAndWait(filePath);
    if (!request->error().empty()) {
        LogUtils::LogError(std::string(kRequestTypeName) +
                           "出错:" + LogUtils::Printable(request->error()));
        return nullptr;
    }
    const auto& data = request->data();
    return std::make_unique<std::istringstream>(std::string(data.begin(), data.end()),
                                                std::ios::binary);
}

std::unique_ptr<std::istream> FileUtils::SafeOpenRead(const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) {
        return nullptr;
    }
    auto stream = std::make_unique<std::ifstream>(filePath, std::ios::binary);
    if (!stream->is_open()) {
        LogPathError(filePath, ErrnoText());
        return nullptr;
    }
    return stream;
}

std::unique_ptr<std::ostream> FileUtils::SafeOpenWrite(const std::string& filePath) {
    try {
        if (const rt::Status made = rt::CreateFolders(fs::path(filePath).parent_path());
            !made.ok()) {
            LogPathError(filePath, made.message());
            return nullptr;
        }
        auto stream = std::make_unique<std::ofstream>(filePath, std::ios::binary | std::ios::trunc);
        if (!stream->is_open()) {
            LogPathError(filePath, ErrnoText());
            return nullptr;
        }
        return stream;
    } catch (const std::exception& e) {
        LogPathError(filePath, e.what());
        return nullptr;
    }
}

void FileUtils::SafeClose(std::unique_ptr<std::istream>& fs) {
    fs.reset();
}

void FileUtils::SafeClose(std::unique_ptr<std::ostream>& fs) {
    if (!fs) {
        return;
    }
    fs->flush();
    bool ok = static_cast<bool>(*fs);
    if (auto* file = dynamic_cast<std::ofstream*>(fs.get())) {
        file->close();
        ok = ok && !file->fail();
    }
    fs.reset();
    if (!ok) {
        LogUtils::LogError("SafeClose: the stream could not be flushed: " + ErrnoText());
    }
}

int FileUtils::SafeCopy(std::istream* source, std::span<std::uint8_t> destination,
                        std::span<std::uint8_t> buffer) {
    if (source == nullptr) {
        LogUtils::LogError("source stream is null!");
        return 0;
    }
    if (destination.data() == nullptr) {
        LogUtils::LogError("destination buffer is null!");
        return 0;
    }
    // The length of the whole stream, as its own length property would say.
    const std::streampos here = source->tellg();
    source->seekg(0, std::ios::end);
    const std::streamoff length = source->tellg();
    source->seekg(here);
    if (here < 0 || length < 0 || !*source) {
        LogUtils::LogError("SafeCopy: the source stream cannot report its length");
        source->clear();
        return 0;
    }
    if (static_cast<std::uint64_t>(length) > destination.size()) {
        LogUtils::LogError("destination buffer smaller then source stream length! src={0}, dst={1}",
                           static_cast<std::int64_t>(length), destination.size());
        return 0;
    }
    if (length >= INT_MAX) {
        LogUtils::LogError("huge stream is unsurpported! src={0}",
                           static_cast<std::int64_t>(length));
        return 0;
    }
    if (!buffer.empty() && destination.size() >= buffer.size()) {
        std::size_t total = 0;
        for (;;) {
            source->read(reinterpret_cast<char*>(buffer.data()),
                         static_cast<std::streamsize>(buffer.size()));
            const auto n = static_cast<std::size_t>(source->gcount());
            if (n == 0) {
                break;
            }
            // The stream may have grown since its length was taken.
            if (n > destination.size() - total) {
                LogUtils::LogError(
                    "SafeCopy: the source stream grew beyond the destination buffer");
                return 0;
            }
            std::memcpy(destination.data() + total, buffer.data(), n);
            total += n;
        }
        if (source->bad()) {
            LogUtils::LogError("SafeCopy: read error");
            return 0;
        }
        return static_cast<int>(total);
    }
    source->read(reinterpret_cast<char*>(destination.data()), static_cast<std::streamsize>(length));
    if (source->bad()) {
        LogUtils::LogError("SafeCopy: read error");
        return 0;
    }
    return static_cast<int>(source->gcount());
}

bool FileUtils::SafeDelete(const std::string& filePath) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(filePath, ec);
    if (!fs::exists(status) || fs::is_directory(status)) {
        return false;
    }
    if (!fs::remove(filePath, ec)) {
        LogPathError(filePath, ec.message());
        return false;
    }
    return true;
}

// The common start of a copy or move: src must exist and an existing dst
// must have been deleted. Sets `same` (and deletes nothing) when both names
// reach one file, by another spelling of the path or through a link: deleting
// dst would delete the only copy.
bool FileUtils::ClearWayFor(const std::string& src, const std::string& dst, bool& same) {
    std::error_code ec;
    same = false;
    if (!fs::is_regular_file(src, ec)) {
        return false;
    }
    if (!fs::exists(fs::symlink_status(dst, ec))) {
        return true;
    }
    if (fs::equivalent(src, dst, ec) && !ec) {
        LogUtils::LogWarning("source and destination are the same file, left as it is: " + src +
                             " " + dst);
        same = true;
        return true;
    }
    return SafeDelete(dst);
}

bool FileUtils::SafeCopy(const std::string& src, const std::string& dst) {
    bool same = false;
    if (!ClearWayFor(src, dst, same)) {
        return false;
    }
    if (same) {
        return true;  // dst already holds src's content
    }
    std::error_code ec;
    if (!fs::copy_file(src, dst, ec)) {
        LogPathError(src, ec.message());
        return false;
    }
    return true;
}

bool FileUtils::SafeMove(const std::string& src, const std::string& dst) {
    bool same = false;
    if (!ClearWayFor(src, dst, same)) {
        return false;
    }
    if (same) {
        return true;  // the file is already reachable as dst
    }
    std::error_code ec;
    fs::rename(src, dst, ec);
    if (ec == std::errc::cross_device_link) {
        // Across file systems a move is a copy followed by a delete.
        ec.clear();
        if (fs::copy_file(src, dst, ec)) {
            fs::remove(src, ec);
        }
    }
    if (ec) {
        LogPathError(src, ec.message());
        return false;
    }
    return true;
}

std::optional<fs::path> FileUtils::CreateDirectory(const std::string& path) {
    std::optional<fs::path> created;
    std::string prefix;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        prefix = path.substr(0, end);
        if (end > start && !prefix.empty()) {
            std::error_code ec;
            if (!fs::exists(prefix, ec)) {
                if (!fs::create_directory(prefix, ec) && ec) {
                    LogPathError(prefix, ec.message());
                    return created;
                }
                created = fs::path(prefix);
            }
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return created;
}

std::optional<std::string> FileUtils::SyncLoadText(const std::string& filePath, bool absolute) {
    const std::string path =
        absolute ? filePath : PathTools::StreamingAssetsPath() + "/" + filePath;
    LogUtils::LogError("SyncLoadText filePath:" + path);
    const std::unique_ptr<rt::WebRequest> request = rt::WebRequest::GetAndWait(path);
    if (!request->error().empty()) {
        LogUtils::LogError("SyncLoadText " + LogUtils::Printable(path) +
                           " error = " + LogUtils::Printable(request->error()));
        LogUtils::LogError("SyncLoadText si Error:" + LogUtils::Printable(request->error()));
        return std::nullopt;
    }
    std::string text = request->text();
    LogUtils::LogError("SyncLoadText is OK:" + text);
    return text;
}

void FileUtils::WebRequestText(const std::string& filePath,
                               const std::function<void(bool, std::string)>& callBack,
                               bool bAsync) {
    if (!bAsync) {
        ReportText(*rt::WebRequest::GetAndWait(filePath), callBack);
        return;
    }
    std::unique_ptr<rt::WebRequest> request = rt::WebRequest::Get(filePath);
    request->SendWebRequest();
    rt::Engine::Get().routines().Start(DeliverText(std::move(request), callBack));
}

bool FileUtils::WriteFileAtomically(const std::string& filePath,
                                    std::span<const std::uint8_t> bytes) {
    rt::Status written = rt::CreateFolders(std::filesystem::path(filePath).parent_path());
    if (written.ok()) {
        written = rt::ReplaceFileAtomically(filePath, bytes);
    }
    return LogUtils::LogIfFailed(written);
}

std::optional<std::string> FileUtils::ReadAllText(const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) {
        return std::nullopt;  // absent is an answer, not an error
    }
    rt::Result<std::string> text = rt::ReadWholeFile(filePath);
    if (!LogUtils::LogIfFailed(text.status())) {
        return std::nullopt;
    }
    return std::move(text).value();
}

bool FileUtils::EscapesFolder(std::string_view name) {
    // Archive entries: either separator, "./" and "dir/" spellings are fine;
    // only a way out of the folder refuses. The empty name escapes nothing.
    static constexpr rt::RelativeNameRules kRules{
        .backslashSeparates = true, .plainSegmentsOnly = false, .refuseControl = false};
    return !name.empty() && !rt::IsSafeRelativeName(name, kRules);
}

std::optional<fs::path> FileUtils::ResolveInside(const std::string& folder,
                                                 std::string_view relativeName) {
    if (relativeName.empty() || EscapesFolder(relativeName) ||
        relativeName.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(folder), ec);
    if (ec) {
        return std::nullopt;
    }
    const fs::path target = fs::weakly_canonical(root / fs::path(relativeName), ec);
    if (ec) {
        return std::nullopt;
    }
    // A link inside the folder may still point elsewhere: compare resolved paths.
    if (!rt::IsInsideFolder(target, root) || target.lexically_relative(root) == ".") {
        return std::nullopt;  // outside, or the folder itself
    }
    return fs::path(folder) / fs::path(relativeName);
}

std::string FileUtils::WithoutTrailingLineBreak(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return text;
}

std::optional<std::string> FileUtils::ReadSecretFile(const std::string& filePath) {
    std::optional<std::string> text = ReadAllText(filePath);
    if (!text) {
        return std::nullopt;
    }
    std::string secret = WithoutTrailingLineBreak(std::move(*text));
    if (secret.empty()) {
        LogUtils::LogError("the secret file " + filePath + " is empty");
        return std::nullopt;
    }
    return secret;
}

rt::Status FileUtils::MoveInto(const fs::path& source, const std::string& folder,
                               std::string_view relativeName, std::set<fs::path>& changedFolders) {
    if (relativeName.empty() || EscapesFolder(relativeName)) {
        return rt::Status::Error("not a name inside " + folder + ": " + std::string(relativeName));
    }
    const fs::path relative(relativeName);
    fs::path level(folder);
    std::error_code ec;
    for (const fs::path& part : relative.parent_path()) {
        const fs::path parent = level;
        level /= part;
        const fs::file_type type = fs::symlink_status(level, ec).type();
        if (type == fs::file_type::directory) {
            continue;
        }
        if (type != fs::file_type::not_found && !fs::remove(level, ec) && ec) {
            return rt::Status::Error(rt::PathErrorText(level, ec.value()));
        }
        if (!fs::create_directory(level, ec) && ec) {
            return rt::Status::Error(rt::PathErrorText(level, ec.value()));
        }
        changedFolders.insert(parent);
    }
    const fs::path target = fs::path(folder) / relative;
    if (fs::symlink_status(target, ec).type() == fs::file_type::directory) {
        fs::remove_all(target, ec);  // a folder where the file belongs
    }
    fs::rename(source, target, ec);  // replaces a file or a link, never follows one
    if (ec) {
        return rt::Status::Error(rt::PathErrorText(target, ec.value()));
    }
    changedFolders.insert(target.parent_path());
    return rt::Status::Ok();
}

rt::Status FileUtils::SyncFolders(const std::set<fs::path>& folders) {
    // Started together, the syncs share the file system's journal commits
    // instead of waiting for one commit each.
    const std::vector<fs::path> all(folders.begin(), folders.end());
    std::vector<rt::Status> results(all.size(), rt::Status::Ok());
    std::atomic<std::size_t> next{0};
    const auto syncSome = [&] {
        for (std::size_t i = next++; i < all.size(); i = next++) {
            results[i] = rt::SyncFolder(all[i]);
        }
    };
    {
        constexpr std::size_t kMaxThreads = 8;
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < std::min(all.size(), kMaxThreads); ++i) {
            helpers.emplace_back(syncSome);
        }
        syncSome();
    }  // joined here
    for (rt::Status& result : results) {
        if (!result.ok()) {
            return std::move(result);
        }
    }
    return rt::Status::Ok();
}

std::optional<std::uint64_t> FileUtils::PlainFileSize(const std::string& folder,
                                                      std::string_view relativeName) {
    return FolderProbe(folder).PlainFileSize(relativeName);
}

FolderProbe::FolderProbe(const std::string& folder)
    : m_folder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

bool FolderProbe::IsRealFolder(const std::string& relativeFolder) {
    if (m_realFolders.contains(relativeFolder)) {
        return true;
    }
    struct stat info {};
    if (::fstatat(m_folder.get(), relativeFolder.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode)) {
        return false;
    }
    m_realFolders.insert(relativeFolder);
    return true;
}

std::optional<std::uint64_t> FolderProbe::PlainFileSize(std::string_view relativeName) {
    if (!m_folder.valid() || relativeName.empty() || relativeName.front() == '/' ||
        FileUtils::EscapesFolder(relativeName) ||
        relativeName.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Each level is examined with its parents already known to be real
    // folders, so no level is reached through a link.
    for (std::size_t slash = relativeName.find('/'); slash != std::string_view::npos;
         slash = relativeName.find('/', slash + 1)) {
        if (!IsRealFolder(std::string(relativeName.substr(0, slash)))) {
            return std::nullopt;
        }
    }
    const std::string name(relativeName);
    struct stat info {};
    if (::fstatat(m_folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace Engine::Framework
