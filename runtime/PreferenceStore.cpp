/*
 * Keeps typed preferences in memory and stores them as one checksummed text file. The constructor
 * loads the file, or its backup when the file is missing or damaged; the getters, Put and the
 * deletes then work on m_values alone, while m_dirty and m_contentBytes track unsaved changes and
 * size. Save encodes the whole map and WriteFile swaps it in through a temporary file and two
 * renames, so that an interrupted save does not cost the previous values. A store with an empty
 * path lives in memory only.
 */
#include "runtime/PreferenceStore.h"

#include <fcntl.h>
#include <unistd.h>
#include "base/Digest.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

#include "base/FileIo.h"
#include "base/NoDestructor.h"
#include "base/TemporaryNames.h"
#include "base/UniqueFd.h"
#include "base/WriteAll.h"
#include "runtime/Engine.h"

namespace rt {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "VESKPREFS 1\n";
constexpr std::string_view kDigestTag = "sha256 ";
// SHA-256 gives 32 bytes, written as two hex digits each.
constexpr std::size_t kDigestHexLength = 64;
constexpr int kFileMode = 0600;

std::function<void(PreferenceStore::SaveStage)>& SaveStageHook() {
    static NoDestructor<std::function<void(PreferenceStore::SaveStage)>> hook;
    return *hook;
}

void AtStage(PreferenceStore::SaveStage stage) {
    if (SaveStageHook()) {
        SaveStageHook()(stage);
    }
}

// An empty text never matches a stored checksum, so a failed digest reads as
// a damaged file rather than as a good one.
std::string Sha256Hex(std::string_view bytes) {
    const auto digest = Sha256(bytes);
    return digest.ok() ? HexLower(digest.value()) : std::string();
}

// Writes the length, a colon and the text: "abc" becomes "3:abc". The length tells Reader where
// the text ends, so keys and strings may hold spaces, colons and newlines without escaping.
void AppendCounted(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// Reads the store's grammar from a byte range; every read fails on a short or malformed input.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}
    bool AtEnd() const { return m_rest.empty(); }

    bool Literal(std::string_view text) {
        if (m_rest.substr(0, text.size()) != text) {
            return false;
        }
        m_rest.remove_prefix(text.size());
        return true;
    }
    std::optional<char> Char() {
        if (m_rest.empty()) {
            return std::nullopt;
        }
        const char c = m_rest.front();
        m_rest.remove_prefix(1);
        return c;
    }
    // Reads what AppendCounted wrote. A count beyond the bytes left is refused, because substr
    // would quietly return a shorter text. The result points into the bytes given to the
    // constructor and must be copied to outlive them.
    std::optional<std::string_view> Counted() {
        std::size_t length = 0;
        const auto [end, error] =
            std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), length);
        if (error != std::errc() || end == m_rest.data()) {
            return std::nullopt;
        }
        m_rest.remove_prefix(static_cast<std::size_t>(end - m_rest.data()));
        if (!Literal(":") || m_rest.size() < length) {
            return std::nullopt;
        }
        const std::string_view text = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return text;
    }
    // A number running up to the next newline, which it consumes.
    template <typename Number>
    std::optional<Number> NumberLine() {
        const auto newline = m_rest.find('\n');
        if (newline == std::string_view::npos) {
            return std::nullopt;
        }
        Number value{};
        const char* const last = m_rest.data() + newline;
        const auto [end, error] = std::from_chars(m_rest.data(), last, value);
        // The number must fill the line: "12x" stops before last, and an empty line has no number.
        if (error != std::errc() || end != last || newline == 0) {
            return std::nullopt;
        }
        m_rest.remove_prefix(newline + 1);
        return value;
    }

private:
    std::string_view m_rest;
};

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    // += on a path adds to the name without a separator, so the result stays in the same folder,
    // as the renames in Load and WriteFile need.
    result += suffix;
    return result;
}

struct DefaultStore {
    bool used = false;
    std::optional<PreferenceStore> store;
};

DefaultStore& TheDefault() {
    static NoDestructor<DefaultStore> instance;
    return *instance;
}

}  // namespace

PreferenceStore& PreferenceStore::Default() {
    DefaultStore& holder = TheDefault();
    if (!holder.store) {
        const Application& app = Engine::Get().application();
        // The location is fixed by the first call; later changes to the application's path or
        // identifier do not move the store. An empty path gives a store that is never loaded or
        // saved.
        holder.store.emplace(app.persistentDataPath.empty()
                                 ? fs::path()
                                 : LocationFor(app.persistentDataPath, app.identifier));
    }
    holder.used = true;
    return *holder.store;
}

void PreferenceStore::SaveDefaultIfUsed() {
    DefaultStore& holder = TheDefault();
    // Looks at the holder instead of calling Default, which would create and load a store just to
    // save it. The result can be dropped because WriteFile has already logged a failure.
    if (holder.used && holder.store) {
        (void)holder.store->Save();
    }
}

bool PreferenceStore::DefaultHasUnsavedChanges() {
    const DefaultStore& holder = TheDefault();
    return holder.used && holder.store && holder.store->HasUnsavedChanges();
}

// Puts the file in a sibling of the writable folder, with each character outside letters, digits,
// dot, dash and underscore replaced: "/data/app/" and "my game" give
// "/data/app-prefs/my_game.prefs". The size test in the loop keeps a folder of "/" from becoming
// empty.
fs::path PreferenceStore::LocationFor(std::string_view writableFolder,
                                      std::string_view identifier) {
    std::string folder(writableFolder);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string name;
    for (const char c : identifier) {
        const bool plain =
            std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    if (name.empty() || name == "." || name == "..") {
        name = "application";
    }
    return fs::path(folder + "-prefs") / (name + ".prefs");
}

PreferenceStore::PreferenceStore(fs::path file) : m_file(std::move(file)) {
    Load();
}

void PreferenceStore::SetSaveStageHook(std::function<void(SaveStage)> hook) {
    SaveStageHook() = std::move(hook);
}

// The type must match as well as the key: a value stored as float reads as nullopt here and is not
// converted. GetFloat and GetString follow the same rule.
std::optional<std::int32_t> PreferenceStore::GetInt(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end() || !std::holds_alternative<std::int32_t>(it->second)) {
        return std::nullopt;
    }
    return std::get<std::int32_t>(it->second);
}

std::optional<float> PreferenceStore::GetFloat(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end() || !std::holds_alternative<float>(it->second)) {
        return std::nullopt;
    }
    return std::get<float>(it->second);
}

std::optional<std::string> PreferenceStore::GetString(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end() || !std::holds_alternative<std::string>(it->second)) {
        return std::nullopt;
    }
    return std::get<std::string>(it->second);
}

// Counts key plus text, or key plus four bytes for either number type: "name" with "Ann" is 7,
// "hp" with an int is 6.
std::size_t PreferenceStore::EntryBytes(std::string_view key, const Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    return key.size() + (text != nullptr ? text->size() : sizeof(std::int32_t));
}

// Gives the total as it would be after setting key, without changing the store. With 20 bytes
// held, replacing "Ann" by "Robert" under "name" gives 20 + 10 - 7 = 23.
std::size_t PreferenceStore::EntryBytesIfSet(const std::string& key, const Value& value) const {
    std::size_t bytes = m_contentBytes + EntryBytes(key, value);
    if (const auto it = m_values.find(key); it != m_values.end()) {
        bytes -= EntryBytes(it->first, it->second);
    }
    return bytes;
}

void PreferenceStore::CountContent() {
    m_contentBytes = 0;
    for (const auto& [key, value] : m_values) {
        m_contentBytes += EntryBytes(key, value);
    }
}

void PreferenceStore::Put(const std::string& key, Value value) {
    // Must run before the map changes, since it subtracts the size of the old entry.
    m_contentBytes = EntryBytesIfSet(key, value);
    auto [it, inserted] = m_values.try_emplace(key, value);
    if (!inserted) {
        // Setting an equal value leaves m_dirty as it was, so it causes no write. The comparison
        // includes the type: int 1 and float 1 differ.
        if (it->second == value) {
            return;
        }
        it->second = std::move(value);
    }
    m_dirty = true;
}

void PreferenceStore::DeleteKey(const std::string& key) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return;
    }
    m_contentBytes -= EntryBytes(it->first, it->second);
    m_values.erase(it);
    m_dirty = true;
}

void PreferenceStore::DeleteAll() {
    // The |= keeps an earlier unsaved change marked even when the store is already empty.
    m_dirty |= !m_values.empty();
    m_values.clear();
    m_contentBytes = 0;
}

// Each entry is one type letter, the counted key and the value, such as "i 2:hp 100" or "s 4:name
// 3:Ann". The checksum covers all that precedes it, header included.
std::string PreferenceStore::Encode(const Values& values) {
    std::string out(kHeader);
    for (const auto& [key, value] : values) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            out += "i ";
            AppendCounted(out, key);
            out += ' ';
            AppendNumber(out, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            out += "f ";
            AppendCounted(out, key);
            out += ' ';
            AppendNumber(out, *f);  // shortest text that reads back as the same float
        } else {
            out += "s ";
            AppendCounted(out, key);
            out += ' ';
            AppendCounted(out, std::get<std::string>(value));
        }
        out += '\n';
    }
    const std::string digest = Sha256Hex(out);
    out += kDigestTag;
    out += digest;
    out += '\n';
    return out;
}

std::optional<PreferenceStore::Values> PreferenceStore::Decode(std::string_view bytes) {
    // The trailer has a fixed size, 7 + 64 + 1 = 72 bytes, so it is cut off from the end. A string
    // value that happens to contain the tag text cannot be mistaken for it.
    const std::size_t trailer = kDigestTag.size() + kDigestHexLength + 1;
    if (bytes.size() < kHeader.size() + trailer) {
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(0, bytes.size() - trailer);
    const std::string_view tail = bytes.substr(body.size());
    if (tail.substr(0, kDigestTag.size()) != kDigestTag || tail.back() != '\n' ||
        tail.substr(kDigestTag.size(), kDigestHexLength) != Sha256Hex(body)) {
        return std::nullopt;
    }
    Reader reader(body);
    if (!reader.Literal(kHeader)) {
        return std::nullopt;
    }
    Values values;
    while (!reader.AtEnd()) {
        const std::optional<char> kind = reader.Char();
        std::optional<std::string_view> key;
        if (!kind || !reader.Literal(" ") || !(key = reader.Counted()) || !reader.Literal(" ")) {
            return std::nullopt;
        }
        Value value;
        if (*kind == 'i') {
            const auto number = reader.NumberLine<std::int32_t>();
            if (!number)
                return std::nullopt;
            value = *number;
        } else if (*kind == 'f') {
            const auto number = reader.NumberLine<float>();
            if (!number)
                return std::nullopt;
            value = *number;
        } else if (*kind == 's') {
            const auto text = reader.Counted();
            if (!text || !reader.Literal("\n"))
                return std::nullopt;
            value = std::string(*text);
        } else {
            return std::nullopt;
        }
        values.insert_or_assign(std::string(*key), std::move(value));
    }
    return values;
}

void PreferenceStore::Load() {
    if (m_file.empty()) {
        return;
    }
    Console& console = Engine::Get().console();
    const fs::path backup = WithSuffix(m_file, TemporaryNames::kPreferenceBackupSuffix);
    std::error_code ec;
    bool damaged = false;
    if (fs::exists(m_file, ec)) {
        const Result<std::string> bytes = ReadWholeFile(m_file);
        std::optional<Values> values = bytes.ok() ? Decode(bytes.value()) : std::nullopt;
        if (values) {
            m_values = std::move(*values);
            CountContent();
            m_loadOutcome = LoadOutcome::Loaded;
            return;
        }
        // Set aside so that it is reported once and never read again.
        damaged = true;
        const fs::path aside = WithSuffix(m_file, ".damaged");
        fs::rename(m_file, aside, ec);
        console.LogError("PreferenceStore: the preference file " + m_file.string() +
                         " is damaged; it was set aside as " + aside.string() +
                         " and the last good file is used");
    }
    // Also reached when there is no current file, which is the state left by a save that stopped
    // between its two renames. With neither file the store starts empty without an error.
    if (fs::exists(backup, ec)) {
        const Result<std::string> bytes = ReadWholeFile(backup);
        if (std::optional<Values> values = bytes.ok() ? Decode(bytes.value()) : std::nullopt) {
            m_values = std::move(*values);
            CountContent();
            m_loadOutcome = LoadOutcome::FromBackup;
            m_dirty = true;  // the next save restores a current file
            return;
        }
    }
    if (damaged) {
        console.LogError(
            "PreferenceStore: no good preference file is left; starting with an empty store");
        m_loadOutcome = LoadOutcome::DamagedNoBackup;
    }
}

bool PreferenceStore::Save() {
    if (!m_dirty || m_file.empty()) {
        return true;
    }
    if (!WriteFile(Encode(m_values))) {
        return false;
    }
    // Cleared only after a full write, so a failed save is tried again by the next call.
    m_dirty = false;
    return true;
}

bool PreferenceStore::WriteFile(const std::string& bytes) {
    Console& console = Engine::Get().console();
    const fs::path folder = m_file.parent_path();
    const fs::path temporary = WithSuffix(m_file, TemporaryNames::kPreferenceNextSuffix);
    const fs::path backup = WithSuffix(m_file, TemporaryNames::kPreferenceBackupSuffix);
    std::error_code ec;
    // A folder that cannot be made shows as the failure to open the file below.
    (void)CreateFolders(folder);

    // O_TRUNC discards what an interrupted save may have left under this name.
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
    if (!fd.valid()) {
        console.LogError("PreferenceStore: cannot write " + temporary.string() + ": " +
                         std::strerror(errno));
        return false;
    }
    const std::string_view all(bytes);
    // Written in two parts so that the stage hook can run while the file is incomplete.
    const std::size_t half = all.size() / 2;
    const std::string_view first = all.substr(0, half);
    bool ok = WriteAll(fd.get(), first.data(), first.size());
    AtStage(SaveStage::TempHalfWritten);
    const std::string_view rest = all.substr(half);
    // fsync has to come before the renames; otherwise the new name could reach the disk ahead of
    // its contents.
    ok = ok && WriteAll(fd.get(), rest.data(), rest.size()) && ::fsync(fd.get()) == 0;
    // Saved at once, since Close may change errno.
    const int writeErrno = errno;
    // Close stands first so that it runs even after a failed write.
    ok = fd.Close() && ok;
    if (!ok) {
        console.LogError("PreferenceStore: cannot write " + temporary.string() + ": " +
                         std::strerror(writeErrno));
        fs::remove(temporary, ec);
        return false;
    }
    AtStage(SaveStage::TempSynced);

    // From here on one complete file is always on disk: the current one, or
    // (between the renames) the backup that Load falls back to.
    if (fs::exists(m_file, ec)) {
        // Skipped when there is no current file, as after Load set a damaged one aside, so the
        // good backup is not overwritten.
        fs::rename(m_file, backup, ec);
        if (ec) {
            console.LogError("PreferenceStore: cannot keep the previous file: " + ec.message());
            fs::remove(temporary, ec);
            return false;
        }
        AtStage(SaveStage::CurrentMovedToBackup);
    }
    fs::rename(temporary, m_file, ec);
    if (ec) {
        console.LogError("PreferenceStore: cannot replace " + m_file.string() + ": " +
                         ec.message());
        return false;
    }
    AtStage(SaveStage::Renamed);
    // The renames are changes to the folder, so it is synced too. A failure only warns, as the new
    // file is already in place.
    if (!SyncFolder(folder).ok()) {
        console.LogWarning("PreferenceStore: cannot sync the folder " + folder.string());
    }
    return true;
}

}  // namespace rt
