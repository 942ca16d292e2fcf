/*
 * Moves old record files into the preferences once, and lets game code read and change the records
 * there by kind name. Both paths store a record as the JSON text of its C++ type, so every text
 * written here has passed through that type. A table of kinds ties each name to its preference key
 * and to functions made for its type, which keeps reading and writing free of per-type branches.
 * Reading falls back to an initial record when the stored text is damaged; writing starts from
 * that same read, merges the members, and saves at once.
 */
#include "app/game/PlayerRecordStore.h"

#include <filesystem>
#include <stdexcept>

#include "framework/data/FileHelper.h"
#include "framework/data/PathTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/SerializeTool.h"
#include "framework/util/LogUtils.h"
#include "base/JsonParse.h"

using Engine::Framework::BinarySerializer;
using Engine::Framework::LogUtils;
using Engine::Framework::PlayerPrefsTool;

void PlayerRecordStore::OnInit() {
    // These names belong to the binary format of the legacy files, so they must stay as they are
    // even if a C++ type is renamed.
    BinarySerializer::Register<Game::Record::SettingRecord>("Game.Record.SettingRecord");
    BinarySerializer::Register<Game::Record::ClassicRecord>("Game.Record.ClassicRecord");
    BinarySerializer::Register<Game::Record::AdventureRecord>("Game.Record.AdventureRecord");
    BinarySerializer::Register<Game::Record::EvaluateRecord>("Game.Record.EvaluateRecord");
    BinarySerializer::Register<Game::DataCollectionData>("Game.DataCollectionData");
}

std::string PlayerRecordStore::LegacyPath(const char* fileName) {
    return Engine::Framework::PathTools::PersistentDataPath() + "/" + fileName;
}

template <typename T>
void PlayerRecordStore::MigrateOne(const char* fileName, const char* key,
                                   std::optional<T>& record) {
    const std::string path = LegacyPath(fileName);
    // With an error code, exists() reports failure without throwing; a path that cannot be
    // examined counts as having no file.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return;
    }
    try {
        T read = Engine::Framework::FileHelper::Instance().ReadFile<T>(path);
        // The member is filled only after the text has been handed to the preferences, so an
        // exception while reading or converting leaves both as they were.
        PlayerPrefsTool::SetString(key, nlohmann::ordered_json(read).dump());
        record = std::move(read);
    } catch (const std::exception& e) {
        LogUtils::LogError("PlayerRecordStore: legacy record skipped, it cannot be read: " + path +
                           ": " + e.what());
    }
}

void PlayerRecordStore::MigrateLegacyRecords() {
    if (PlayerPrefsTool::GetBool(MIGRATION_FLAG_KEY, false)) {
        return;
    }
    MigrateOne(SETTING_RECORD_FILE, SETTING_RECORD_KEY, m_setting);
    MigrateOne(CLASSIC_RECORD_FILE, CLASSIC_RECORD_KEY, m_classic);
    MigrateOne(ADVENTURE_RECORD_FILE, ADVENTURE_RECORD_KEY, m_adventure);
    MigrateOne(EVALUATE_RECORD_FILE, EVALUATE_RECORD_KEY, m_evaluate);
    MigrateOne(DATA_COLLECTION_FILE, DATA_COLLECTION_KEY, m_dataCollection);
    // Set even when a file was skipped: an unreadable file is not tried again at the next launch,
    // and later changes to the records are not overwritten by the old files.
    PlayerPrefsTool::SetBool(MIGRATION_FLAG_KEY, true);
    // At once: a crash before the next save would otherwise run it again.
    if (!PlayerPrefsTool::Save()) {
        LogUtils::LogError("PlayerRecordStore: the migrated records are not saved yet");
    }
}

namespace {

// One kind as the game code names it.
struct RecordKind {
    const char* name;
    const char* key;
    // Plain function pointers hide the record type, so kinds of different types fit in one table.
    nlohmann::json (*initial)();
    // Reads `json` as the record and returns its JSON form; throws when it does not read.
    std::string (*normalise)(const nlohmann::json& json);
};

template <typename T>
nlohmann::json InitialJson() {
    return nlohmann::json(T{});
}
template <typename T>
std::string Normalise(const nlohmann::json& json) {
    // The trip through T is the validation: get<T>() throws on a value of the wrong type, and only
    // what T holds comes back out.
    return nlohmann::ordered_json(json.get<T>()).dump();
}

template <typename T>
constexpr RecordKind Kind(const char* name, const char* key) {
    return {name, key, &InitialJson<T>, &Normalise<T>};
}

const RecordKind& FindKind(std::string_view name) {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const RecordKind kKinds[] = {
        Kind<Game::Record::SettingRecord>("setting", PlayerRecordStore::SETTING_RECORD_KEY),
        Kind<Game::Record::ClassicRecord>("classic", PlayerRecordStore::CLASSIC_RECORD_KEY),
        Kind<Game::Record::AdventureRecord>("adventure", PlayerRecordStore::ADVENTURE_RECORD_KEY),
        Kind<Game::Record::EvaluateRecord>("evaluate", PlayerRecordStore::EVALUATE_RECORD_KEY),
        Kind<Game::DataCollectionData>("collection", PlayerRecordStore::DATA_COLLECTION_KEY),
    };
    for (const RecordKind& kind : kKinds) {
        if (name == kind.name) {
            return kind;
        }
    }
    throw std::invalid_argument("no player record kind \"" + std::string(name) + "\"");
}

}  // namespace

nlohmann::json PlayerRecordStore::GetRecordJson(std::string_view kindName) {
    const RecordKind& kind = FindKind(kindName);
    const std::string text = PlayerPrefsTool::GetString(kind.key);
    // An empty text means that nothing is stored, which is normal on a first run, so it gives the
    // initial record without an error line.
    if (!text.empty()) {
        try {
            std::string error;
            std::optional<nlohmann::json> stored = rt::ParseJson(text, error);
            if (stored) {
                // Parsing shows only that the text is JSON; normalising shows that it reads as the
                // record. Either failure, a parse error or an exception from the conversion, ends
                // in the catch below and then in the initial record.
                stored = rt::ParseJson(kind.normalise(*stored), error);
            }
            if (!stored) {
                throw std::invalid_argument(error);
            }
            return *stored;
        } catch (const std::exception& e) {
            LogUtils::LogError(
                "PlayerRecordStore: the stored {0} record is damaged, read as new: {1}", kind.name,
                e.what());
        }
    }
    return kind.initial();
}

bool PlayerRecordStore::SetRecordMembers(std::string_view kindName, const nlohmann::json& members) {
    const RecordKind& kind = FindKind(kindName);
    if (!members.is_object()) {
        throw std::invalid_argument("the members of a record must be a table of names");
    }
    // Starts from the whole current record, so members not named keep their values; after damage
    // that is the initial record.
    nlohmann::json record = GetRecordJson(kindName);
    for (auto it = members.begin(); it != members.end(); ++it) {
        // Replaces top-level members whole, without merging deeper: if a member holds {"x": 1,
        // "y": 2} and {"x": 5} is given for it, "y" is no longer in the merged JSON.
        record[it.key()] = it.value();
    }
    // normalise runs before SetString is entered, so a member of the wrong type throws while the
    // old text is still stored.
    PlayerPrefsTool::SetString(kind.key, kind.normalise(record));
    // The record stays set for this run either way; the game decides what to tell the player.
    return PlayerPrefsTool::Save();
}
