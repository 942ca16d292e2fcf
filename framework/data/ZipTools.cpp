#include "framework/data/ZipTools.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "base/AtomicFileWriter.h"
#include "base/FileIo.h"
#include "base/ParallelFor.h"
#include "base/TemporaryNames.h"
#include "base/UniqueFd.h"
#include "framework/data/FileUtils.h"
#include "runtime/DiskSpace.h"
#include "runtime/Engine.h"

namespace Engine::Framework {
namespace fs = std::filesystem;

namespace {

// Raised inside UnZip; caught at its edge and turned into false.
class UnZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileClose>;

std::string ArchiveError(zip_t* za) {
    return za != nullptr ? zip_strerror(za) : "unknown zip error";
}

std::string ErrorText(zip_error_t& error) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Opens the archive through a source made by `makeSource`, which takes
// ownership of nothing; the source belongs to the archive once opened.
ZipArchive OpenArchive(const std::function<zip_source_t*(zip_error_t*)>& makeSource,
                       const std::string& password) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = makeSource(&error);
    if (source == nullptr) {
        throw UnZipError(ErrorText(error));
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (za == nullptr) {
        zip_source_free(source);
        throw UnZipError(ErrorText(error));
    }
    zip_error_fini(&error);
    ZipArchive archive(za);
    if (!password.empty() && zip_set_default_password(za, password.c_str()) != 0) {
        throw UnZipError(ArchiveError(za));
    }
    return archive;
}

bool IsLinkEntry(zip_t* za, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) {
        return false;
    }
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The entry's folder part (with its trailing "/") and file part.
std::pair<std::string, std::string> SplitName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) {
        return {std::string(), std::string(name)};
    }
    return {std::string(name.substr(0, slash + 1)), std::string(name.substr(slash + 1))};
}

// True when some existing level of `relative` below `target` is a link, so
// that writing the entry would follow it.
bool PassesThroughLink(const fs::path& target, std::string_view relative) {
    fs::path current = target;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            return false;  // the file part: a link there is replaced, not followed
        }
        const std::string_view level = relative.substr(start, end - start);
        start = end + 1;
        if (level.empty() || level == ".") {
            continue;
        }
        current /= std::string(level);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (fs::is_symlink(status)) {
            return true;
        }
        if (!fs::exists(status)) {
            return false;  // nothing below a missing level exists
        }
    }
    return false;
}

// Temporary files are the unzip's prefix and six random characters,
// whatever the entry is called: a name built from the entry's would pass the
// file name limit for entries of 242 bytes and more.
constexpr std::string_view kTemporaryPrefix = rt::TemporaryNames::kUnzipPrefix;

// A folder the unpack writes into, held open so that files are made and
// renamed relative to it: no path walk per file, and the folder can be
// synced once at the end.
// Past a share of the descriptor limit, further folders are used by path.
struct TargetFolder {
    fs::path path;
    rt::UniqueFd fd;
    // Made by this unpack: nothing stood in it, so its files need no
    // existence check and are written under their own names.
    bool made = false;

    int DirFd() const { return fd.valid() ? fd.get() : AT_FDCWD; }
    // The name to use with DirFd().
    std::string NameOf(const std::string& file) const {
        return fd.valid() ? file : (path / file).string();
    }
};

// A temporary file beside its target, made in the folder the unpack holds
// open, and removed unless committed.
class TemporaryFile {
public:
    // `fresh`: the target is known to be absent (see TargetFolder::made).
    TemporaryFile(const TargetFolder& folder, const std::string& name, bool fresh) {
        const fs::path target = folder.path / name;
        if (const rt::Status opened =
                !folder.fd.valid() ? m_writer.OpenWithPrefix(target, kTemporaryPrefix)
                : fresh            ? m_writer.OpenNewInFolder(folder.fd.get(), target)
                        : m_writer.OpenInFolder(folder.fd.get(), target, kTemporaryPrefix);
            !opened.ok()) {
            throw UnZipError("cannot create a file beside " + opened.message());
        }
    }

    void Write(const std::uint8_t* data, std::size_t size) {
        if (const rt::Status written = m_writer.Write(data, size); !written.ok()) {
            throw UnZipError("cannot write " + written.message());
        }
        m_sinceWriteBack += size;
        m_written += size;
        if (m_sinceWriteBack >= kWriteBackStep) {
            StartWriteBack();
        }
    }

    // The disk starts on the bytes while the rest of the archive unpacks, so
    // the sync at the end of the unpack waits for little.
    void StartWriteBack() {
        m_writer.StartWriteBack();
        m_sinceWriteBack = 0;
    }

    // At the file's end: the rest of a large file starts now. A small file
    // is left to its sync at the end, where many are written together; one
    // write-back request each would cost more than it saves.
    void FinishWriteBack() {
        if (m_written >= kSmallFile) {
            StartWriteBack();
        }
    }

    void Commit(rt::AtomicFileWriter::Sync sync) {
        if (const rt::Status committed = m_writer.Commit(sync); !committed.ok()) {
            throw UnZipError("cannot replace " + committed.message());
        }
    }

private:
    static constexpr std::size_t kWriteBackStep = 8 * 1024 * 1024;
    static constexpr std::size_t kSmallFile = 256 * 1024;
    rt::AtomicFileWriter m_writer;
    std::size_t m_sinceWriteBack = 0;
    std::size_t m_written = 0;
};

// Adds read steps to the archive-wide count shared by the unpacking threads
// and publishes the progress; a thread that computed a smaller value late
// never moves the shown value back.
class ProgressCounter {
public:
    ProgressCounter(bool enabled, double total) : m_enabled(enabled), m_total(total) {}
    void Advance(std::uint64_t steps) {
        if (!m_enabled || steps == 0) {
            return;
        }
        const std::uint64_t bytes = steps * ZipTools::kReadStep;
        const std::uint64_t processed =
            m_processed.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        if (m_total == 0.0) {
            return;
        }
        const double value = std::min(static_cast<double>(processed) / m_total, 1.0);
        double shown = ZipTools::progress.load(std::memory_order_relaxed);
        while (shown < value &&
               !ZipTools::progress.compare_exchange_weak(shown, value, std::memory_order_relaxed)) {
        }
    }

private:
    const bool m_enabled;
    const double m_total;
    std::atomic<std::uint64_t> m_processed{0};
};

// Counts an entry's data the way reads of ZipTools::kReadStep bytes would:
// one step per started step of data, and one more for the read that finds
// the end. Data arrives in large blocks; the count stays the same.
class EntryProgress {
public:
    explicit EntryProgress(ProgressCounter& counter) : m_counter(counter) {}
    void Produced(std::uint64_t total) {
        const std::uint64_t steps = (total + ZipTools::kReadStep - 1) / ZipTools::kReadStep;
        m_counter.Advance(steps - m_steps);
        m_steps = steps;
    }
    void Ended() { m_counter.Advance(1); }

private:
    ProgressCounter& m_counter;
    std::uint64_t m_steps = 0;
};

// First pass: rejects the archive unless every entry may be written, and
// returns the total uncompressed size.
double CheckEntries(zip_t* za, const fs::path& target, rt::DiskSpaceNeed& need) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    double total = 0.0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(za, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            throw UnZipError(ArchiveError(za));
        }
        const std::string_view name(st.name);
        if (FileUtils::EscapesFolder(name)) {
            throw UnZipError("entry name leaves the target folder: " + std::string(name));
        }
        if (IsLinkEntry(za, index)) {
            throw UnZipError("entry is a link: " + std::string(name));
        }
        if (PassesThroughLink(target, name)) {
            throw UnZipError("entry would be written through a link: " + std::string(name));
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
            // Opening checks the password (and the method), so a wrong or
            // missing password fails before anything is written.
            ZipEntry probe(zip_fopen_index(za, index, 0));
            if (!probe) {
                throw UnZipError(std::string(name) + ": " + ArchiveError(za));
            }
        }
        if ((st.valid & ZIP_STAT_SIZE) != 0) {
            total += static_cast<double>(st.size);
        }
        if (!name.empty() && name.back() != '/') {
            need.AddFile((st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0);
        }
    }
    return total;
}

// Random access to the archive's own bytes, for the checks libzip leaves out.
struct ArchiveBytes {
    std::uint64_t size = 0;
    // Fills `out` from `offset`; false when the archive holds fewer bytes.
    std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)> readAt;
};

std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

std::vector<std::uint8_t> ReadRange(const ArchiveBytes& bytes, std::uint64_t offset,
                                    std::uint64_t length) {
    if (offset > bytes.size || length > bytes.size - offset) {
        throw UnZipError("the archive's directory points past its end");
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    if (!bytes.readAt(offset, out)) {
        throw UnZipError("cannot read the archive's directory");
    }
    return out;
}

// Where the central directory starts and how long it is.
struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

Directory FindDirectory(const ArchiveBytes& bytes) {
    const std::uint64_t tailLength = std::min<std::uint64_t>(bytes.size, 0xFFFF + kEndSize);
    const std::uint64_t tailStart = bytes.size - tailLength;
    const std::vector<std::uint8_t> tail = ReadRange(bytes, tailStart, tailLength);
    for (std::size_t at = tail.size() >= kEndSize ? tail.size() - kEndSize + 1 : 0; at-- > 0;) {
        if (LittleEndian(tail, at, 4) != kEndSignature) {
            continue;
        }
        Directory directory{LittleEndian(tail, at + 16, 4), LittleEndian(tail, at + 12, 4)};
        if (directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF ||
            LittleEndian(tail, at + 10, 2) == 0xFFFF) {
            const std::uint64_t end = tailStart + at;
            if (end < 20) {
                throw UnZipError("the archive's zip64 directory is missing");
            }
            const std::vector<std::uint8_t> locator = ReadRange(bytes, end - 20, 20);
            if (LittleEndian(locator, 0, 4) != kZip64LocatorSignature) {
                throw UnZipError("the archive's zip64 directory is missing");
            }
            const std::vector<std::uint8_t> end64 =
                ReadRange(bytes, LittleEndian(locator, 8, 8), 56);
            if (LittleEndian(end64, 0, 4) != kZip64EndSignature) {
                throw UnZipError("the archive's zip64 directory is damaged");
            }
            directory = {LittleEndian(end64, 48, 8), LittleEndian(end64, 40, 8)};
        }
        return directory;
    }
    throw UnZipError("the archive has no end of central directory");
}

// Where an entry's data lies and how it is stored, as its central directory
// record says (zip64 extra field applied).
struct EntryLayout {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    std::uint64_t offset = 0;     // of the local header
    std::uint64_t dataStart = 0;  // the first byte after the local header

    static constexpr std::uint16_t kEncrypted = 0x0001;
    static constexpr std::uint16_t kStored = 0;
    static constexpr std::uint16_t kDeflated = 8;
    // Plain stored or deflated data is read straight from the archive's
    // bytes; anything else (encrypted, other methods) goes through libzip.
    bool NeedsLibzip() const {
        return (flags & kEncrypted) != 0 || (method != kStored && method != kDeflated);
    }
};

EntryLayout EntryExtent(std::span<const std::uint8_t> entry) {
    EntryLayout layout;
    layout.flags = static_cast<std::uint16_t>(LittleEndian(entry, 8, 2));
    layout.method = static_cast<std::uint16_t>(LittleEndian(entry, 10, 2));
    layout.crc = static_cast<std::uint32_t>(LittleEndian(entry, 16, 4));
    std::uint64_t compressed = LittleEndian(entry, 20, 4);
    std::uint64_t uncompressed = LittleEndian(entry, 24, 4);
    std::uint64_t offset = LittleEndian(entry, 42, 4);
    const bool bigSize = uncompressed == 0xFFFFFFFF;
    const std::size_t nameLength = LittleEndian(entry, 28, 2);
    const std::size_t extraLength = LittleEndian(entry, 30, 2);
    std::size_t at = kCentralSize + nameLength;
    const std::size_t extraEnd = at + extraLength;
    while (at + 4 <= extraEnd) {
        const std::uint64_t id = LittleEndian(entry, at, 2);
        const std::size_t length = LittleEndian(entry, at + 2, 2);
        std::size_t field = at + 4;
        at = field + length;
        if (id != 0x0001 || at > extraEnd) {
            continue;
        }
        // Present in this order, each only when its 32-bit field is saturated.
        const auto take = [&](std::uint64_t& value) {
            if (field + 8 <= at) {
                value = LittleEndian(entry, field, 8);
                field += 8;
            }
        };
        if (bigSize) {
            take(uncompressed);
        }
        if (compressed == 0xFFFFFFFF) {
            take(compressed);
        }
        if (offset == 0xFFFFFFFF) {
            take(offset);
        }
    }
    layout.compressed = compressed;
    layout.uncompressed = uncompressed;
    layout.offset = offset;
    return layout;
}

// Reads where every entry's data lies, and refuses an archive whose entries
// share data (or reach into the directory): the same compressed stream
// listed a thousand times unpacks a few kilobytes into gigabytes. libzip
// reads each entry where it is told.
std::vector<EntryLayout> ReadLayout(const ArchiveBytes& bytes, std::uint64_t entries) {
    const Directory directory = FindDirectory(bytes);
    const std::vector<std::uint8_t> central = ReadRange(bytes, directory.offset, directory.size);
    std::vector<EntryLayout> layouts;
    layouts.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries, central.size())));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // [start, end) per entry
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (at + kCentralSize > central.size() ||
            LittleEndian(central, at, 4) != kCentralSignature) {
            throw UnZipError("the archive's central directory is damaged");
        }
        const std::size_t length = kCentralSize + LittleEndian(central, at + 28, 2) +
                                   LittleEndian(central, at + 30, 2) +
                                   LittleEndian(central, at + 32, 2);
        if (at + length > central.size()) {
            throw UnZipError("the archive's central directory is damaged");
        }
        EntryLayout layout =
            EntryExtent(std::span<const std::uint8_t>(central).subspan(at, length));
        const std::vector<std::uint8_t> local = ReadRange(bytes, layout.offset, kLocalSize);
        if (LittleEndian(local, 0, 4) != kLocalSignature) {
            throw UnZipError("an entry of the archive points at no local header");
        }
        const std::uint64_t header =
            kLocalSize + LittleEndian(local, 26, 2) + LittleEndian(local, 28, 2);
        layout.dataStart = layout.offset + header;
        if (layout.compressed > std::numeric_limits<std::uint64_t>::max() - layout.dataStart) {
            throw UnZipError("an entry of the archive points past its end");
        }
        ranges.emplace_back(layout.offset, layout.dataStart + layout.compressed);
        layouts.push_back(layout);
        at += length;
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if ((i > 0 && ranges[i].first < ranges[i - 1].second) ||
            ranges[i].second > directory.offset) {
            throw UnZipError(
                "entries of the archive overlap (the data of one is read as another's)");
        }
    }
    return layouts;
}

// Each file counts whole blocks: many small entries take far more than their sizes.
void RequireSpace(const fs::path& target, const rt::DiskSpaceNeed& need) {
    if (const rt::Status room = need.CheckRoomAt(target); !room.ok()) {
        throw UnZipError("the archive does not fit: " + room.message());
    }
}

// One target file and the entries that write it, in archive order (a later
// duplicate replaces or skips an earlier one, so they stay on one thread).
struct FileJob {
    std::size_t folder = 0;
    std::string name;
    std::vector<zip_uint64_t> entries;
};

struct UnpackPlan {
    std::vector<TargetFolder> folders;
    std::vector<FileJob> jobs;
    // Folders that gained a sub-folder made by this unpack: their own sync
    // makes the new folder's name durable.
    std::set<fs::path> grown;
};

// Makes `folder` and its missing levels, noting the parent of each level
// made; true when `folder` itself was made here.
bool MakeFolder(const fs::path& folder, std::set<fs::path>& grown) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) {
        if (!folder.empty() && !S_ISDIR(st.st_mode)) {
            throw UnZipError(rt::PathErrorText(folder, ENOTDIR));
        }
        return false;
    }
    const fs::path parent = folder.parent_path();
    if (parent != folder) {
        MakeFolder(parent, grown);
    }
    if (::mkdir(folder.c_str(), 0777) == 0) {
        grown.insert(parent.empty() ? fs::path(".") : parent);
        return true;
    }
    if (errno != EEXIST) {
        throw UnZipError(rt::PathErrorText(folder, errno));
    }
    return false;
}

// How many folders an unpack holds open: a quarter of the descriptor limit,
// leaving the rest to the process.
std::size_t HeldFolderLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 256;
    }
    return static_cast<std::size_t>(limit.rlim_cur / 4);
}

// The folder's path without a trailing separator, so "a/" and "a" are one.
fs::path FolderPath(const fs::path& target, const std::string& folder) {
    fs::path path = (target / folder).lexically_normal();
    return path.has_filename() || !path.has_parent_path() ? path : path.parent_path();
}

std::size_t HoldFolder(UnpackPlan& plan, std::map<fs::path, std::size_t>& folderOf,
                       const fs::path& path, std::size_t heldLimit) {
    const auto [at, added] = folderOf.try_emplace(path, plan.folders.size());
    if (added) {
        const bool made = MakeFolder(path, plan.grown);
        if (!made) {
            // Swept before any thread writes here: a sweep must never meet a live temporary.
            rt::AtomicFileWriter::RemoveLeftTemporaries(path, kTemporaryPrefix);
        }
        rt::UniqueFd fd;
        if (plan.folders.size() < heldLimit) {
            fd = rt::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd.valid()) {
                throw UnZipError(rt::PathErrorText(path, errno));
            }
        }
        plan.folders.push_back({path, std::move(fd), made});
    }
    return at->second;
}

// Folders are made, swept of left temporaries and opened here, on one thread.
UnpackPlan PlanJobs(zip_t* za, const fs::path& target) {
    const zip_int64_t count = zip_get_num_entries(za, 0);
    UnpackPlan plan;
    const std::size_t heldLimit = HeldFolderLimit();
    std::map<fs::path, std::size_t> folderOf;
    std::map<std::pair<std::size_t, std::string>, std::size_t> jobOfFile;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        auto [folder, fileName] = SplitName(zip_get_name(za, index, 0));
        const std::size_t held = HoldFolder(plan, folderOf, FolderPath(target, folder), heldLimit);
        if (fileName.empty()) {
            continue;  // a folder entry
        }
        const auto [at, added] = jobOfFile.try_emplace(std::pair(held, fileName), plan.jobs.size());
        if (added) {
            plan.jobs.push_back({held, std::move(fileName), {}});
        }
        plan.jobs[at->second].entries.push_back(index);
    }
    if (plan.folders.empty()) {
        HoldFolder(plan, folderOf, FolderPath(target, {}), heldLimit);
    }
    return plan;
}

// A raw-deflate inflater kept by one thread for all its entries.
class Inflater {
public:
    Inflater() {
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK) {
            throw UnZipError("cannot set up inflating");
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() { inflateEnd(&m_stream); }
    z_stream& Reset() {
        inflateReset(&m_stream);
        return m_stream;
    }

private:
    z_stream m_stream{};
};

// What one unpacking thread keeps between its entries.
struct UnpackWorker {
    zip_t* archive = nullptr;  // its own libzip handle, when some entry needs libzip
    Inflater inflater;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    // Jobs whose file this thread made new; synced once everything is written.
    std::vector<std::size_t> made;

    // Large blocks: one big entry is read and written in few calls, while an
    // archive of small entries holds only as much as its largest entry.
    static constexpr std::size_t kBlock = 256 * 1024;
    static std::span<std::uint8_t> Fit(std::vector<std::uint8_t>& buffer, std::uint64_t needed) {
        const std::size_t size =
            static_cast<std::size_t>(std::clamp<std::uint64_t>(needed, 1, kBlock));
        if (buffer.size() < size) {
            buffer.resize(size);
        }
        return std::span(buffer).first(size);
    }
};

// The context every entry of one unpack shares.
struct UnpackContext {
    const ArchiveBytes& bytes;
    const std::vector<EntryLayout>& layouts;
    const UnpackPlan& plan;
    ProgressCounter& counter;
};

[[noreturn]] void FailEntry(const fs::path& file, const std::string& why) {
    throw UnZipError(file.string() + ": " + why);
}

// Checks each block of output against the declared size as it arrives: a
// lying size must not fill the disk first.
void CheckGrowth(std::uint64_t produced, std::uint64_t declared, const fs::path& file) {
    if (produced > declared) {
        FailEntry(file, "entry data is longer than its declared size");
    }
}

void ReadArchive(const ArchiveBytes& bytes, std::uint64_t offset, std::span<std::uint8_t> out,
                 const fs::path& file) {
    if (offset > bytes.size || out.size() > bytes.size - offset || !bytes.readAt(offset, out)) {
        FailEntry(file, "cannot read the entry's data");
    }
}

// Stored or deflated data straight from the archive's bytes, checked
// against its declared size and CRC.
void CopyPlainEntry(UnpackWorker& worker, const UnpackContext& context, zip_uint64_t index,
                    const fs::path& name, TemporaryFile& file) {
    const EntryLayout& layout = context.layouts[index];
    EntryProgress progress(context.counter);
    std::uint64_t consumed = 0;
    std::uint64_t produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    const auto emit = [&](const std::uint8_t* data, std::size_t size) {
        produced += size;
        CheckGrowth(produced, layout.uncompressed, name);
        progress.Produced(produced);
        if (size == 0) {
            return;
        }
        crc = crc32_z(crc, data, size);
        file.Write(data, size);
    };
    if (layout.method == EntryLayout::kStored) {
        if (layout.compressed != layout.uncompressed) {
            FailEntry(name, "entry data does not match its declared size");
        }
        while (consumed < layout.compressed) {
            const std::span<std::uint8_t> block =
                UnpackWorker::Fit(worker.input, layout.compressed - consumed);
            ReadArchive(context.bytes, layout.dataStart + consumed, block, name);
            consumed += block.size();
            emit(block.data(), block.size());
        }
    } else {
        z_stream& stream = worker.inflater.Reset();
        const std::span<std::uint8_t> out = UnpackWorker::Fit(worker.output, layout.uncompressed);
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (stream.avail_in == 0) {
                if (consumed == layout.compressed) {
                    FailEntry(name, "the entry's compressed data ends early");
                }
                const std::span<std::uint8_t> block =
                    UnpackWorker::Fit(worker.input, layout.compressed - consumed);
                ReadArchive(context.bytes, layout.dataStart + consumed, block, name);
                consumed += block.size();
                stream.next_in = block.data();
                stream.avail_in = static_cast<uInt>(block.size());
            }
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                FailEntry(name, std::string("damaged compressed data: ") +
                                    (stream.msg != nullptr ? stream.msg : "inflate failed"));
            }
            emit(out.data(), out.size() - stream.avail_out);
        }
        stream.avail_in = 0;
    }
    progress.Ended();
    if (produced != layout.uncompressed) {
        FailEntry(name, "entry data does not match its declared size");
    }
    if (crc != layout.crc) {
        FailEntry(name, "CRC error");
    }
}

// Entries libzip must decode (encrypted, other methods), through the
// thread's own handle; libzip checks their CRC.
void CopyLibzipEntry(UnpackWorker& worker, const UnpackContext& context, zip_uint64_t index,
                     TemporaryFile& file) {
    zip_t* za = worker.archive;
    zip_stat_t st;
    if (za == nullptr || zip_stat_index(za, index, 0, &st) != 0) {
        throw UnZipError(ArchiveError(za));
    }
    ZipEntry entry(zip_fopen_index(za, index, 0));
    if (!entry) {
        throw UnZipError(std::string(st.name) + ": " + ArchiveError(za));
    }
    const bool sized = (st.valid & ZIP_STAT_SIZE) != 0;
    const std::span<std::uint8_t> out =
        UnpackWorker::Fit(worker.output, sized ? st.size : UnpackWorker::kBlock);
    EntryProgress progress(context.counter);
    std::uint64_t produced = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), out.data(), out.size());
        if (n < 0) {
            throw UnZipError(std::string(st.name) + ": " + zip_file_strerror(entry.get()));
        }
        if (n == 0) {
            break;
        }
        produced += static_cast<std::uint64_t>(n);
        if (sized) {
            if (produced > st.size) {
                throw UnZipError(std::string(st.name) +
                                 ": entry data is longer than its declared size");
            }
        }
        progress.Produced(produced);
        file.Write(out.data(), static_cast<std::size_t>(n));
    }
    progress.Ended();
    if (sized && produced != st.size) {
        throw UnZipError(std::string(st.name) + ": entry data does not match its declared size");
    }
}

// Writes the job's file; a file made new is synced later with the rest,
// while a file that replaces an installed one reaches the disk before its
// rename, so a power loss never leaves a torn file where a good one stood.
void UnpackFile(UnpackWorker& worker, const UnpackContext& context, std::size_t job,
                bool overWrite) {
    const FileJob& file = context.plan.jobs[job];
    const TargetFolder& folder = context.plan.folders[file.folder];
    const std::string name = folder.NameOf(file.name);
    const fs::path path = folder.path / file.name;
    bool written = false;  // by an earlier entry of this job
    for (const zip_uint64_t index : file.entries) {
        struct stat st {};
        const bool exists =
            folder.made && folder.fd.valid()
                ? written
                : ::fstatat(folder.DirFd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && !overWrite) {
            continue;
        }
        TemporaryFile temporary(folder, file.name, folder.made && !exists);
        if (context.layouts[index].NeedsLibzip()) {
            CopyLibzipEntry(worker, context, index, temporary);
        } else {
            CopyPlainEntry(worker, context, index, path, temporary);
        }
        temporary.FinishWriteBack();
        temporary.Commit(exists ? rt::AtomicFileWriter::Sync::Data
                                : rt::AtomicFileWriter::Sync::None);
        if (!exists) {
            worker.made.push_back(job);
        }
        written = true;
    }
}

// Inflating dominates installing a patch, so the entries of one archive are
// spread over a few threads. Plain entries are read from the archive's bytes
// directly (the threads share one description of the archive); only entries
// libzip must decode need a libzip handle per thread (a handle is not shared
// between threads). The threads are this call's own, joined before it
// returns, rather than the engine's pool: a quit drops the pool's waiting
// tasks, which would leave an unpack waiting for entries that never run.
std::size_t UnpackThreads(std::size_t jobs) {
    constexpr std::size_t kMaxThreads = 8;
    return rt::WorkerCount(jobs, kMaxThreads);
}

// Runs the jobs on the workers. When one fails, the jobs before it in
// archive order still complete (as they would one at a time) and later ones
// not yet started are skipped; the error of the earliest failing job is
// raised.
void UnpackJobs(std::vector<UnpackWorker>& workers, const UnpackContext& context, bool overWrite) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    const std::vector<FileJob>& jobs = context.plan.jobs;
    std::atomic<std::size_t> firstFailed{kNone};
    std::mutex errorMutex;
    std::string error;
    const auto fail = [&](std::size_t job, const std::string& what) {
        const std::lock_guard lock(errorMutex);
        if (job < firstFailed.load()) {
            firstFailed.store(job);
            error = what;
        }
    };
    rt::ParallelFor(workers.size(), jobs.size(), [&](std::size_t thread, std::size_t job) {
        if (job > firstFailed.load()) {
            return;
        }
        try {
            UnpackFile(workers[thread], context, job, overWrite);
        } catch (const std::exception& e) {
            fail(job, e.what());
        }
    });
    if (firstFailed.load() != kNone) {
        throw UnZipError(error);
    }
}

// Makes what this unpack wrote durable, and nothing else: each file it made
// new (their write-back started as they were written), then each folder it
// renamed into or made a folder in. Work is shared by the same threads.
void SyncWritten(std::vector<UnpackWorker>& workers, const UnpackPlan& plan) {
    std::mutex errorMutex;
    std::string error;
    const auto fail = [&](const std::string& what) {
        const std::lock_guard lock(errorMutex);
        if (error.empty()) {
            error = "cannot sync " + what;
        }
    };
    // Each sync waits on the disk, not the processor: many at once let the
    // device's cache flushes serve several files each.
    std::vector<std::size_t> made;
    for (const UnpackWorker& worker : workers) {
        made.insert(made.end(), worker.made.begin(), worker.made.end());
    }
    constexpr std::size_t kSyncThreads = 32;
    const std::size_t syncThreads = std::max<std::size_t>(1, std::min(kSyncThreads, made.size()));
    rt::ParallelFor(syncThreads, made.size(), [&](std::size_t, std::size_t i) {
        const FileJob& file = plan.jobs[made[i]];
        const TargetFolder& folder = plan.folders[file.folder];
        rt::UniqueFd fd(::openat(folder.DirFd(), folder.NameOf(file.name).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid() || ::fsync(fd.get()) != 0) {
            fail(rt::PathErrorText(folder.path / file.name, errno));
        }
    });
    for (const TargetFolder& folder : plan.folders) {
        const rt::Status synced =
            folder.fd.valid() ? (::fsync(folder.fd.get()) == 0
                                     ? rt::Status::Ok()
                                     : rt::Status::Error(rt::PathErrorText(folder.path, errno)))
                              : rt::SyncFolder(folder.path);
        if (!synced.ok()) {
            fail(synced.message());
        }
    }
    for (const fs::path& grown : plan.grown) {
        if (const rt::Status synced = rt::SyncFolder(grown); !synced.ok()) {
            fail(synced.message());
        }
    }
    if (!error.empty()) {
        throw UnZipError(error);
    }
}

bool RunUnZip(const std::function<zip_source_t*(zip_error_t*)>& makeSource,
              const ArchiveBytes& bytes, const std::string& strDirectory,
              const std::string& password, bool overWrite, bool bProgress) {
    ZipTools::progress.store(0.0, std::memory_order_relaxed);
    try {
        const fs::path target = strDirectory.empty() ? fs::current_path() : fs::path(strDirectory);
        ZipArchive archive = OpenArchive(makeSource, password);
        zip_t* za = archive.get();
        rt::DiskSpaceNeed need;
        const double total = CheckEntries(za, target, need);
        const std::vector<EntryLayout> layouts =
            ReadLayout(bytes, static_cast<std::uint64_t>(zip_get_num_entries(za, 0)));
        RequireSpace(target, need);
        const UnpackPlan plan = PlanJobs(za, target);
        std::vector<UnpackWorker> workers(UnpackThreads(plan.jobs.size()));
        std::vector<ZipArchive> handles;
        if (std::any_of(layouts.begin(), layouts.end(),
                        [](const EntryLayout& layout) { return layout.NeedsLibzip(); })) {
            // Opened here, one after another: opening reads the local time zone,
            // which is not meant to be set up from several threads at once.
            workers.front().archive = za;
            for (std::size_t i = 1; i < workers.size(); ++i) {
                handles.push_back(OpenArchive(makeSource, password));
                workers[i].archive = handles.back().get();
            }
        }
        ProgressCounter counter(bProgress, total);
        const UnpackContext context{bytes, layouts, plan, counter};
        UnpackJobs(workers, context, overWrite);
        SyncWritten(workers, plan);
        return true;
    } catch (const std::exception& e) {
        // Straight to the engine console: the patch installer's failure must
        // show even with the framework's debug log off.
        rt::Engine::Get().console().LogError(std::string("UnZip FAIL :") + e.what());
        return false;
    }
}

// --- packing ---

std::string EntryNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void RequireFile(const std::string& fileToZip) {
    std::error_code ec;
    if (!fs::is_regular_file(fileToZip, ec)) {
        throw fs::filesystem_error("指定要压缩的文件: " + fileToZip + " 不存在!", fileToZip,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
}

ZipArchive CreateArchive(const std::string& zipedFile) {
    int code = 0;
    zip_t* za = zip_open(zipedFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (za == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        throw std::runtime_error("cannot create " + zipedFile + ": " + ErrorText(error));
    }
    return ZipArchive(za);
}

// The index of the added entry.
zip_uint64_t AddEntry(zip_t* za, const std::string& name, zip_source_t* source,
                      int compressionLevel, std::string_view password) {
    if (source == nullptr) {
        throw std::runtime_error(name + ": " + ArchiveError(za));
    }
    const zip_int64_t index =
        zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error(name + ": " + ArchiveError(za));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const bool store = compressionLevel == 0;
    const zip_uint32_t flags =
        compressionLevel < 0 ? 0 : static_cast<zip_uint32_t>(compressionLevel);
    if (zip_set_file_compression(za, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : flags) !=
            0 ||
        zip_file_set_mtime(za, i, std::time(nullptr), 0) != 0) {
        throw std::runtime_error(name + ": " + ArchiveError(za));
    }
    if (!password.empty()) {
        const std::string pw(password);
        if (zip_file_set_encryption(za, i, ZIP_EM_TRAD_PKWARE, pw.c_str()) != 0) {
            throw std::runtime_error(name + ": " + ArchiveError(za));
        }
    }
    return i;
}

void CloseArchive(ZipArchive archive, const std::string& zipedFile) {
    zip_t* za = archive.get();
    const bool empty = zip_get_num_entries(za, 0) == 0;
    if (zip_close(za) != 0) {
        throw std::runtime_error("cannot write " + zipedFile + ": " + ArchiveError(za));
    }
    (void)archive.release();  // zip_close freed it
    if (empty) {
        // libzip writes nothing for an archive without entries; a packed
        // empty folder still yields a valid (empty) archive.
        static constexpr std::uint8_t kEndOfCentralDirectory[22] = {0x50, 0x4b, 0x05, 0x06};
        const rt::Status written = rt::ReplaceFileAtomically(zipedFile, kEndOfCentralDirectory);
        if (!written.ok()) {
            throw std::runtime_error("cannot write " + zipedFile + ": " + written.message());
        }
    }
}

void AddFolder(zip_t* za, const fs::path& folder, const std::string& prefix,
               std::string_view password) {
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (item.is_directory()) {
            AddFolder(za, item.path(), prefix + name + "/", password);
        } else if (item.is_regular_file()) {
            zip_source_t* source = zip_source_file(za, item.path().c_str(), 0, -1);
            AddEntry(za, prefix + name, source, static_cast<int>(ZIP_CM_DEFAULT), password);
        }
    }
}

// 1980-01-01 00:00:00 in MS-DOS form: date (year-1980)<<9 | month<<5 | day.
constexpr zip_uint16_t kFirstDosDate = (1u << 5) | 1u;
constexpr zip_uint32_t kRegularFileMode = 0100644u;
// zlib's own default: nearly the size of level 9 at a fraction of its time.
constexpr int kReproducibleLevel = 6;

void PinEntry(zip_t* za, zip_uint64_t index, const std::string& name) {
    if (zip_file_set_dostime(za, index, 0, kFirstDosDate, 0) != 0 ||
        zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) !=
            0 ||
        zip_file_extra_field_delete(za, index, ZIP_EXTRA_FIELD_ALL,
                                    ZIP_FL_CENTRAL | ZIP_FL_LOCAL) != 0) {
        throw std::runtime_error(name + ": " + ArchiveError(za));
    }
}

}  // namespace

bool ZipTools::UnZip(const std::string& zipedFile, const std::string& strDirectory,
                     const std::string& password, bool overWrite, bool bProgress) {
    rt::UniqueFd fd(::open(zipedFile.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    const std::uint64_t size =
        fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    const ArchiveBytes bytes{size, [&](std::uint64_t offset, std::span<std::uint8_t> out) {
                                 std::size_t done = 0;
                                 while (done < out.size()) {
                                     const ssize_t n =
                                         ::pread(fd.get(), out.data() + done, out.size() - done,
                                                 static_cast<off_t>(offset + done));
                                     if (n < 0 && errno == EINTR) {
                                         continue;
                                     }
                                     if (n <= 0) {
                                         return false;
                                     }
                                     done += static_cast<std::size_t>(n);
                                 }
                                 return true;
                             }};
    return RunUnZip(
        [&](zip_error_t* error) { return zip_source_file_create(zipedFile.c_str(), 0, -1, error); },
        bytes, strDirectory, password, overWrite, bProgress);
}

bool ZipTools::UnZip(std::span<const std::uint8_t> archive, const std::string& strDirectory,
                     const std::string& password, bool overWrite, bool bProgress) {
    const ArchiveBytes bytes{
        archive.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
            if (offset > archive.size() || out.size() > archive.size() - offset) {
                return false;
            }
            if (!out.empty()) {  // an empty archive has no data pointer to copy from
                std::memcpy(out.data(), archive.data() + offset, out.size());
            }
            return true;
        }};
    return RunUnZip(
        [&](zip_error_t* error) {
            return zip_source_buffer_create(archive.data(), archive.size(), 0, error);
        },
        bytes, strDirectory, password, overWrite, bProgress);
}

void ZipTools::ZipFile(const std::string& fileToZip, const std::string& zipedFile,
                       int compressionLevel, int blockSize, std::string_view password) {
    RequireFile(fileToZip);
    if (blockSize <= 0 || compressionLevel < 0 || compressionLevel > 9) {
        throw std::invalid_argument("ZipFile: compression level 0-9 and a positive block size");
    }
    ZipArchive archive = CreateArchive(zipedFile);
    zip_source_t* source = zip_source_file(archive.get(), fileToZip.c_str(), 0, -1);
    AddEntry(archive.get(), EntryNameOf(fileToZip), source, compressionLevel, password);
    CloseArchive(std::move(archive), zipedFile);
}

void ZipTools::ZipFile(const std::string& fileToZip, const std::string& zipedFile) {
    RequireFile(fileToZip);
    rt::Result<std::string> read = rt::ReadWholeFile(fileToZip);
    if (!read.ok()) {
        throw std::runtime_error("cannot read " + read.status().message());
    }
    const std::string bytes = std::move(read).value();
    if (bytes.empty()) {
        return;
    }
    ZipArchive archive = CreateArchive(zipedFile);
    // The buffer outlives the archive: libzip reads it in zip_close.
    zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
    AddEntry(archive.get(), EntryNameOf(fileToZip), source, 1, {});
    CloseArchive(std::move(archive), zipedFile);
}

void ZipTools::ZipFileDirectory(const std::string& strDirectory, const std::string& zipedFile,
                                std::string_view password) {
    ZipArchive archive = CreateArchive(zipedFile);
    AddFolder(archive.get(), fs::path(strDirectory), std::string(), password);
    CloseArchive(std::move(archive), zipedFile);
}

void ZipTools::ZipReproducible(const std::vector<PackEntry>& entries, const std::string& zipedFile,
                               const std::function<void(double)>& progress,
                               std::string_view password) {
    for (const PackEntry& entry : entries) {
        if (!entry.sourceFile.empty()) {
            RequireFile(entry.sourceFile);
        }
    }
    ZipArchive archive = CreateArchive(zipedFile);
    zip_t* za = archive.get();
    for (const PackEntry& entry : entries) {
        // Buffers are read in zip_close; `entries` outlives it.
        zip_source_t* source =
            entry.sourceFile.empty()
                ? zip_source_buffer(za, entry.bytes.data(), entry.bytes.size(), 0)
                : zip_source_file(za, entry.sourceFile.c_str(), 0, -1);
        const zip_uint64_t index = AddEntry(za, entry.name, source, kReproducibleLevel, password);
        if (password.empty()) {
            PinEntry(za, index, entry.name);
        }
    }
    if (progress) {
        // libzip reports while zip_close writes; the function outlives that call.
        zip_register_progress_callback_with_state(
            za, 0.01,
            [](zip_t*, double done, void* state) {
                (*static_cast<const std::function<void(double)>*>(state))(done);
            },
            nullptr, const_cast<std::function<void(double)>*>(&progress));
    }
    CloseArchive(std::move(archive), zipedFile);
}

}  // namespace Engine::Framework
