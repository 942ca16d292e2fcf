// FileUtils: opening, copying, moving and deleting files without raising
// errors, and loading files that may lie in the shipped data folder (which on
// Android is readable only through the engine's web request).
//
// Every failure is logged through LogUtils::LogError and reported by a null,
// false or 0 result; nothing here throws for a file-system error.
//
// Thread rule: the plain file operations may be called from any thread. The
// ones that go through the engine's web request (WWWLoadFile, SyncLoadText,
// WebRequestText and the "://" paths of PlatformLoadFile) belong to the main
// thread and, apart from an asynchronous WebRequestText, hold it until the
// request is done.
//
// Ownership: every returned stream belongs to the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/Status.h"
#include "base/UniqueFd.h"

namespace Engine::Framework {

class FileUtils {
public:
    // WWWLoadFile when the path contains "://", otherwise SafeOpenRead.
    static std::unique_ptr<std::istream> PlatformLoadFile(const std::string& filePath);
    // An engine GET of the path, waiting on this thread. A request error is
    // logged (the request type's name, "出错:", the error) and gives null;
    // otherwise an in-memory stream over the received bytes, at position 0.
    static std::unique_ptr<std::istream> WWWLoadFile(const std::string& filePath);
    // Null when the file does not exist or cannot be opened (logged).
    static std::unique_ptr<std::istream> SafeOpenRead(const std::string& filePath);
    // Truncates an existing file; creates a missing one and its folders.
    // Null on an error (logged). For files whose old content must survive a
    // crash, use WriteFileAtomically instead.
    static std::unique_ptr<std::ostream> SafeOpenWrite(const std::string& filePath);
    // Closes and releases the stream; nothing for null. A failed flush of a
    // written stream is logged.
    static void SafeClose(std::unique_ptr<std::istream>& fs);
    static void SafeClose(std::unique_ptr<std::ostream>& fs);

    // Copies the whole (seekable) stream into `destination`. Returns the
    // number of bytes copied; 0 on any failure, logged. A null source or a
    // destination whose data() is null counts as missing. With a non-empty
    // `buffer` no longer than `destination`, the copy goes through it chunk by
    // chunk; otherwise one read goes straight into `destination`.
    static int SafeCopy(std::istream* source, std::span<std::uint8_t> destination,
                        std::span<std::uint8_t> buffer);

    // False when the file does not exist; deletes it otherwise. Errors: logged, false.
    static bool SafeDelete(const std::string& filePath);
    // False when src is missing or an existing dst cannot be deleted; then
    // copies (or moves) src to dst. Errors: logged, false. When src and dst
    // are one file (also through "." segments or a link) the file is left
    // alone and the result is true, with a warning.
    static bool SafeCopy(const std::string& src, const std::string& dst);
    static bool SafeMove(const std::string& src, const std::string& dst);
    // Creates every missing level of the "/"-separated path from the top down.
    // Returns the last folder it created; nullopt when all existed (or on an
    // error, logged).
    static std::optional<std::filesystem::path> CreateDirectory(const std::string& path);

    // Reads the text through the engine's web request on this thread. With
    // `absolute` false the path is taken inside the shipped data folder.
    // nullopt on a request error (logged).
    static std::optional<std::string> SyncLoadText(const std::string& filePath, bool absolute);
    // Loads the text and calls callBack(true, text), or callBack(false, error)
    // when the request failed. The outcome is read only once the request is
    // done. bAsync false: the call waits for it. bAsync true: the callback
    // comes on the main thread from the routine pass of a later frame (local
    // files, which complete at once, still report inside the call).
    static void WebRequestText(const std::string& filePath,
                               const std::function<void(bool, std::string)>& callBack, bool bAsync);

    // Writes `bytes` under a temporary name beside `filePath`, flushes them to
    // disk and renames the temporary over the target, so the target holds
    // either its old content or all of the new. Creates missing folders.
    // False on an error (logged); the old file is then untouched.
    [[nodiscard]] static bool WriteFileAtomically(const std::string& filePath,
                                                  std::span<const std::uint8_t> bytes);
    // Reads the whole file; nullopt when it cannot be read (logged).
    static std::optional<std::string> ReadAllText(const std::string& filePath);
    // A secret (password, passphrase) kept in a file: its text without one
    // trailing line break ("\n" or "\r\n"). nullopt when the file cannot be
    // read (logged without its content) or holds nothing else.
    static std::optional<std::string> ReadSecretFile(const std::string& filePath);
    // The text without one trailing "\n" or "\r\n".
    static std::string WithoutTrailingLineBreak(std::string text);

    // True when a relative name taken from outside input could leave the
    // folder it is appended to: absolute, a drive letter, or a ".." segment
    // (between "/" or "\\" separators). An empty name does not escape.
    static bool EscapesFolder(std::string_view name);
    // folder + relativeName when that names a place inside `folder` (links
    // followed as far as they exist); nullopt when it would land outside or
    // is empty. Never throws.
    static std::optional<std::filesystem::path> ResolveInside(const std::string& folder,
                                                              std::string_view relativeName);

    // The size of the regular file at folder + relativeName when every level
    // below `folder` is a real folder and the last a regular file (no link
    // anywhere on the way); nullopt for anything else, and for a name that
    // escapes the folder. One-off form of FolderProbe.
    static std::optional<std::uint64_t> PlainFileSize(const std::string& folder,
                                                      std::string_view relativeName);

    // Renames `source` to folder + relativeName (one file system: no data is
    // copied). Every level below `folder` is made a real folder and whatever
    // lies at the target (a file, a link, a folder) is replaced, so damage at
    // rest never sends the file elsewhere. The folders whose entries changed
    // are added to `changedFolders`, for the caller to sync.
    [[nodiscard]] static rt::Status MoveInto(const std::filesystem::path& source,
                                             const std::string& folder,
                                             std::string_view relativeName,
                                             std::set<std::filesystem::path>& changedFolders);

    // rt::SyncFolder on each folder (for what MoveInto changed); the first failure.
    [[nodiscard]] static rt::Status SyncFolders(const std::set<std::filesystem::path>& folders);

private:
    static bool ClearWayFor(const std::string& src, const std::string& dst, bool& same);
};

// Looks at many names below one folder without following links: the folder
// is opened once and each name is examined level by level relative to it,
// folders already found real are not examined again. Nothing is logged.
//
// Thread rule: one thread at a time per probe.
class FolderProbe {
public:
    explicit FolderProbe(const std::string& folder);
    // False when the folder itself could not be opened (then every name is missing).
    bool opened() const { return m_folder.valid(); }
    // As FileUtils::PlainFileSize.
    std::optional<std::uint64_t> PlainFileSize(std::string_view relativeName);

private:
    bool IsRealFolder(const std::string& relativeFolder);

    rt::UniqueFd m_folder;
    std::unordered_set<std::string> m_realFolders;
};

}  // namespace Engine::Framework
