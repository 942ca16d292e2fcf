// PlayerRecordStore: the player records of the game code, and the one-time
// move of the records an older build kept as encrypted files in the
// writable data folder into the preference store, where the game code now
// keeps them as JSON texts.
//
// MigrateLegacyRecords runs at most once per installation: unless the
// preference MIGRATION_FLAG_KEY is set, it reads each legacy file that
// exists (FileHelper::ReadFile: Base64 text of AES-256-CBC over the tagged
// binary form), in the order settings, classic, adventure, evaluate, data
// collection, keeps the record and stores its JSON form under the kind's
// preference key; then it sets the flag and saves the preferences. A file
// that cannot be read (damaged, written under another key or type) is
// skipped with an error line naming it; its preference is left unchanged
// and the others still migrate, so one bad file never blocks the game's
// start. Kinds without a file leave their preference alone. The legacy
// files are not deleted.
//
// File names, keys and the binary type names are listed in docs/formats.md.
//
// Thread rule: main thread only, after AESHelper's key is set (start-up).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/game/PlayerRecords.h"
#include "framework/core/Singleton.h"

// Like the other launcher classes, in the global namespace; its records live
// in Game and Game::Record.
class PlayerRecordStore : public Engine::Framework::Singleton<PlayerRecordStore> {
public:
    // Legacy files, directly inside the writable data folder.
    static constexpr const char* SETTING_RECORD_FILE = "SettingRecord.dat";
    static constexpr const char* CLASSIC_RECORD_FILE = "ClassicRecord.dat";
    static constexpr const char* ADVENTURE_RECORD_FILE = "AdventureRecord.dat";
    static constexpr const char* EVALUATE_RECORD_FILE = "EvaluateRecord.dat";
    static constexpr const char* DATA_COLLECTION_FILE = "DataCollectionData.dat";
    // Preference keys of the JSON texts, and of the migration flag.
    static constexpr const char* SETTING_RECORD_KEY = "tessel_setting_record";
    static constexpr const char* CLASSIC_RECORD_KEY = "tessel_classic_record";
    static constexpr const char* ADVENTURE_RECORD_KEY = "tessel_adventure_record";
    static constexpr const char* EVALUATE_RECORD_KEY = "tessel_evaluate_record";
    static constexpr const char* DATA_COLLECTION_KEY = "tessel_data_collection";
    static constexpr const char* MIGRATION_FLAG_KEY = "tessel_records_migrated";

    void MigrateLegacyRecords();

    // The records read by the migration of this run (none when not read).
    const std::optional<Game::Record::SettingRecord>& LastSettingRecord() const {
        return m_setting;
    }
    const std::optional<Game::Record::ClassicRecord>& LastClassicRecord() const {
        return m_classic;
    }
    const std::optional<Game::Record::AdventureRecord>& LastAdventureRecord() const {
        return m_adventure;
    }
    const std::optional<Game::Record::EvaluateRecord>& LastEvaluateRecord() const {
        return m_evaluate;
    }
    const std::optional<Game::DataCollectionData>& LastDataCollectionData() const {
        return m_dataCollection;
    }

    // The game code's access (host.records), by kind name: "setting",
    // "classic", "adventure", "evaluate", "collection"; another name throws
    // std::invalid_argument.
    //
    // The kind's stored record as JSON; the initial record when none is
    // stored or the stored text does not read as the record.
    static nlohmann::json GetRecordJson(std::string_view kind);
    // Replaces the given members (an object) of the kind's record, stores
    // the result in the record's JSON form and saves the preferences. When
    // the result does not read as the record, nlohmann::json's error is
    // thrown and nothing is stored. False when the preferences could not be
    // written (the record is set for this run and saved by a later save).
    [[nodiscard]] static bool SetRecordMembers(std::string_view kind,
                                               const nlohmann::json& members);

    // The legacy file of a kind: the writable data folder, "/", the name.
    static std::string LegacyPath(const char* fileName);

protected:
    // Registers the five record types with the binary serialiser.
    void OnInit() override;

private:
    template <typename T>
    void MigrateOne(const char* fileName, const char* key, std::optional<T>& record);

    std::optional<Game::Record::SettingRecord> m_setting;
    std::optional<Game::Record::ClassicRecord> m_classic;
    std::optional<Game::Record::AdventureRecord> m_adventure;
    std::optional<Game::Record::EvaluateRecord> m_evaluate;
    std::optional<Game::DataCollectionData> m_dataCollection;
};
