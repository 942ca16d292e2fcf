#include "app/PlayerRecordStore.h"

#include <filesystem>

#include "framework/data/FileHelper.h"
#include "framework/data/PathTools.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/data/SerializeTool.h"
#include "framework/util/LogUtils.h"

using Engine::Framework::BinarySerializer;
using Engine::Framework::LogUtils;
using Engine::Framework::PlayerPrefsTool;

void PlayerRecordStore::OnInit() {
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
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return;
    }
    try {
        T read = Engine::Framework::FileHelper::Instance().ReadFile<T>(path);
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
    PlayerPrefsTool::SetBool(MIGRATION_FLAG_KEY, true);
    // At once: a crash before the next save would otherwise run it again.
    if (!PlayerPrefsTool::Save()) {
        LogUtils::LogError("PlayerRecordStore: the migrated records are not saved yet");
    }
}
