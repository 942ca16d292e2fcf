// PreferenceStore: the engine's key-value preference store. Keys map to a
// 32-bit integer, a 32-bit float or a string; one store per application.
//
// The store lives in its own file, "<identifier>.prefs" in the folder
// "<writable folder>-prefs" beside (never inside) the writable data folder,
// so nothing that clears or unpacks patches there can touch it. Values set
// are visible at once and reach the file on Save (and at quit, see
// MainLoop::Quit). A save writes a temporary file, syncs it, moves the
// current file to "<name>.bak" and renames the temporary file into place,
// then syncs the folder: whenever the process dies, either the new file or
// the previous good one is complete on disk. Each file ends in a SHA-256 of
// its contents. On load a damaged file is reported once on the console,
// renamed to "<name>.damaged" and the ".bak" file is used instead.
//
// Thread rule: main thread only (as the engine's store).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rt {

class PreferenceStore {
public:
    enum class LoadOutcome {
        NoFile,           // nothing stored yet: an empty store
        Loaded,           // the current file was good
        FromBackup,       // the current file was missing or damaged; the previous good one was used
        DamagedNoBackup,  // the current file was damaged and no good backup exists: an empty store
    };
    // Points inside Save where a test may stop the process.
    enum class SaveStage { TempHalfWritten, TempSynced, CurrentMovedToBackup, Renamed };

    // The store of the running application, loaded on first use from the
    // location above. With no writable folder set it lives in memory only.
    static PreferenceStore& Default();
    // Saves the default store if it was ever used.
    static void SaveDefaultIfUsed();
    // The default store holds values its file does not (a save failed and
    // none succeeded since).
    static bool DefaultHasUnsavedChanges();
    // The file of an application's store beside that writable folder.
    static std::filesystem::path LocationFor(std::string_view writableFolder,
                                             std::string_view identifier);

    // Loads the store kept in `file` (an empty path: memory only).
    explicit PreferenceStore(std::filesystem::path file);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Absent, or stored as another kind: nullopt.
    std::optional<std::int32_t> GetInt(const std::string& key) const;
    std::optional<float> GetFloat(const std::string& key) const;
    std::optional<std::string> GetString(const std::string& key) const;
    bool HasKey(const std::string& key) const { return m_values.count(key) != 0; }

    void SetInt(const std::string& key, std::int32_t value) { Put(key, value); }
    void SetFloat(const std::string& key, float value) { Put(key, value); }
    void SetString(const std::string& key, std::string value) { Put(key, std::move(value)); }
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // The keys' and values' bytes together (a number counts 4), now and as
    // they would be after setting key to a value of `value`'s kind and size.
    std::size_t ContentBytes() const { return m_contentBytes; }

    // Writes the values when they changed since the last load or save.
    // Returns false (and logs why) when the file could not be replaced; the
    // previous file is then untouched and the values stay in memory.
    bool Save();

    // Values were set that the file does not hold yet (always false in memory only).
    bool HasUnsavedChanges() const { return m_dirty && !m_file.empty(); }
    const std::filesystem::path& file() const { return m_file; }
    LoadOutcome loadOutcome() const { return m_loadOutcome; }

    // Test seam: called at each SaveStage of every store's Save.
    static void SetSaveStageHook(std::function<void(SaveStage)> hook);

    // The file format, exposed for tests: the encoded store, and its decoding
    // (nullopt when the bytes are not a complete, intact store file).
    using Value = std::variant<std::int32_t, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    static std::string Encode(const Values& values);
    static std::optional<Values> Decode(std::string_view bytes);

    std::size_t ContentBytesIfSet(const std::string& key, const Value& value) const {
        return EntryBytesIfSet(key, value);
    }

private:
    static std::size_t EntryBytes(std::string_view key, const Value& value);
    std::size_t EntryBytesIfSet(const std::string& key, const Value& value) const;
    void CountContent();
    void Put(const std::string& key, Value value);
    void Load();
    bool WriteFile(const std::string& bytes);

    const std::filesystem::path m_file;
    Values m_values;
    std::size_t m_contentBytes = 0;
    bool m_dirty = false;
    LoadOutcome m_loadOutcome = LoadOutcome::NoFile;
};

}  // namespace rt
