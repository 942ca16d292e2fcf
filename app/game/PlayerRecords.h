// The player records the game code keeps: the board-game records, the
// evaluation, settings and data-collection records, with their JSON form.
//
// JSON form: one object whose members are the record's public fields, named
// exactly as the fields and in declaration order, base-class fields first;
// arrays as arrays, nested records as objects, dictionaries as objects whose
// member names are the integer keys in decimal, empty references (an unset
// std::optional: a missing array, string, dictionary or record) as null,
// 64-bit integers as numbers. Reading takes missing members as their initial
// values and refuses members of the wrong type, and dictionary keys that are
// not decimal 32-bit integers, with nlohmann::json's errors.
//
// Reference fields whose initial value the record does not set start empty
// (null), as a field nobody assigned would.
//
// Thread rule: plain values.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Game::Record {

// A dictionary keyed by int; its JSON form is an object keyed by decimal text.
template <typename V>
class IntDictionary : public std::map<std::int32_t, V> {
public:
    using std::map<std::int32_t, V>::map;
};

namespace json_form {

// Declared first so that each overload sees the others, whatever the nesting.
template <typename J, typename T>
J ToJson(const T& value);
template <typename J, typename T>
J ToJson(const std::optional<T>& value);
template <typename J, typename T>
J ToJson(const std::vector<T>& values);
template <typename J, typename V>
J ToJson(const IntDictionary<V>& dictionary);
template <typename J, typename T>
void FromJson(const J& j, T& out);
template <typename J, typename T>
void FromJson(const J& j, std::optional<T>& out);
template <typename J, typename T>
void FromJson(const J& j, std::vector<T>& out);
template <typename J, typename V>
void FromJson(const J& j, IntDictionary<V>& out);

template <typename J, typename T>
J ToJson(const T& value) {
    return J(value);
}
template <typename J, typename T>
J ToJson(const std::optional<T>& value) {
    return value ? ToJson<J>(*value) : J(nullptr);
}
template <typename J, typename T>
J ToJson(const std::vector<T>& values) {
    J array = J::array();
    for (const T& value : values) {
        array.push_back(ToJson<J>(value));
    }
    return array;
}
template <typename J, typename V>
J ToJson(const IntDictionary<V>& dictionary) {
    J object = J::object();
    for (const auto& [key, value] : dictionary) {
        object[std::to_string(key)] = ToJson<J>(value);
    }
    return object;
}

template <typename J, typename T>
void FromJson(const J& j, T& out) {
    j.get_to(out);
}
template <typename J, typename T>
void FromJson(const J& j, std::optional<T>& out) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    T value{};
    FromJson(j, value);
    out = std::move(value);
}
template <typename J, typename T>
void FromJson(const J& j, std::vector<T>& out) {
    if (!j.is_array()) {
        throw nlohmann::detail::type_error::create(302, "type must be array", &j);
    }
    out.clear();
    for (const J& item : j) {
        T value{};
        FromJson(item, value);
        out.push_back(std::move(value));
    }
}
template <typename J, typename V>
void FromJson(const J& j, IntDictionary<V>& out) {
    if (!j.is_object()) {
        throw nlohmann::detail::type_error::create(302, "type must be object", &j);
    }
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& text = it.key();
        std::int32_t key = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            throw nlohmann::detail::other_error::create(
                501, "dictionary key is not a decimal integer: \"" + text + "\"", &j);
        }
        V value{};
        FromJson(it.value(), value);
        out[key] = std::move(value);
    }
}

// Reads the member when present; a missing member keeps its initial value.
template <typename J, typename T>
void Take(const J& j, const char* name, T& out) {
    const auto it = j.find(name);
    if (it != j.end()) {
        FromJson(*it, out);
    }
}

template <typename J>
void RequireObject(const J& j) {
    if (!j.is_object()) {
        throw nlohmann::detail::type_error::create(302, "a record must be an object", &j);
    }
}

}  // namespace json_form

// Writes and reads one record through the list of its fields (base first).
#define VESK_RECORD_PUT(field) j[#field] = ::Game::Record::json_form::ToJson<J>(r.field);
#define VESK_RECORD_TAKE(field) ::Game::Record::json_form::Take(j, #field, r.field);

struct TileRecord {
    std::int32_t spriteColor = 0;
    bool operator==(const TileRecord&) const = default;
};

struct BlockTileRecord {
    std::int32_t BlockId = 0;
    std::int32_t SpriteColor = 0;
    bool operator==(const BlockTileRecord&) const = default;
};

struct BlockRecord {
    std::int32_t BlockId = 0;
    std::optional<IntDictionary<std::optional<BlockTileRecord>>> blockTileDic;
    bool operator==(const BlockRecord&) const = default;
};

struct BoardRecord {
    static constexpr std::size_t TILE_COUNT = 64;
    static constexpr std::size_t BLOCK_COUNT = 3;

    std::int32_t saveNum = 0;
    std::optional<std::vector<std::optional<TileRecord>>> tileArray =
        std::vector<std::optional<TileRecord>>(TILE_COUNT);
    std::optional<std::vector<std::optional<BlockRecord>>> blockArray =
        std::vector<std::optional<BlockRecord>>(BLOCK_COUNT);
    std::int32_t gameReviveNum = 2;
    bool operator==(const BoardRecord&) const = default;
};

struct ClassicRecord : BoardRecord {
    std::int32_t score = 0;
    std::int32_t maxScore = 0;
    std::int32_t combo = 0;
    std::int32_t comboStep = 0;
    bool retry = false;
    std::int32_t assistedClearBoardTimes = 0;
    std::int32_t assistedClearBoardRoundCd = 0;
    std::int32_t assistedClearBoardStatusRounds = 0;
    std::int32_t getBlockDeathTimeFollowUp = 0;
    std::int32_t getBlockDeathMaxRounds = 0;
    std::int32_t getBlockDeathCurrentRounds = 0;
    std::int64_t getRemainingDeathTimestamp = 0;
    std::int32_t getBlockDifficultyTimeFirst = 0;
    std::int32_t getBlockDifficultyTimeFollowUp = 0;
    std::int32_t getBlockDifficultyFirstMaxRounds = 0;
    std::int32_t getBlockDifficultyFollowUpMaxRounds = 0;
    std::int32_t getBlockDifficultyCurrentRounds = 0;
    bool getBlockDifficultyState = false;
    std::int64_t getRemainingDifficultyTimestamp = 0;
    std::int32_t getBlockProtectCurrentRounds = 0;
    std::int32_t currentMapId = 0;
    std::int32_t currentBlockRound = 0;
    bool operator==(const ClassicRecord&) const = default;
};

struct AdventureRecord : BoardRecord {
    std::int32_t currTargetScore = 0;
    std::int32_t targetMaxScore = 0;
    std::optional<std::vector<std::int32_t>> targetGem;
    std::optional<std::vector<std::int32_t>> targetGemNum;
    std::optional<std::vector<std::int32_t>> targetGemMaxNum;
    bool retry = false;
    std::optional<std::string> cueValue;
    std::int32_t oneStage = 0;
    std::int32_t twoStage = 0;
    std::int32_t getBlockAdventureDifficultyTime = 0;
    std::int32_t currentBlockRound = 0;
    bool operator==(const AdventureRecord&) const = default;

private:
    // Working values of a running stage; they are not part of the JSON form.
    std::int32_t m_nStageTargetIndex = 0;
    std::int32_t m_nStageGemIndex = 0;
};

struct EvaluateRecord {
    std::int32_t evaluateStarCount = -1;
    std::int32_t evaluateShowCount = 0;
    std::int32_t winStreakCount = 0;
    std::int32_t breakRecordCount = 0;
    bool operator==(const EvaluateRecord&) const = default;
};

struct SettingRecord {
    bool bgm = false;
    bool sound = false;
    bool vibrate = false;
    bool displayHelp = false;
    bool tutorialFinish = false;
    std::int32_t tutorialStep = 0;
    bool operator==(const SettingRecord&) const = default;
};

// The JSON members of each record, in declaration order, base fields first.
// clang-format off
#define VESK_TILE_RECORD_FIELDS(X) X(spriteColor)
#define VESK_BLOCK_TILE_RECORD_FIELDS(X) X(BlockId) X(SpriteColor)
#define VESK_BLOCK_RECORD_FIELDS(X) X(BlockId) X(blockTileDic)
#define VESK_BOARD_RECORD_FIELDS(X) X(saveNum) X(tileArray) X(blockArray) X(gameReviveNum)
#define VESK_CLASSIC_RECORD_FIELDS(X) VESK_BOARD_RECORD_FIELDS(X)                              \
    X(score) X(maxScore) X(combo) X(comboStep) X(retry)                                        \
    X(assistedClearBoardTimes) X(assistedClearBoardRoundCd) X(assistedClearBoardStatusRounds)  \
    X(getBlockDeathTimeFollowUp) X(getBlockDeathMaxRounds) X(getBlockDeathCurrentRounds)       \
    X(getRemainingDeathTimestamp)                                                              \
    X(getBlockDifficultyTimeFirst) X(getBlockDifficultyTimeFollowUp)                           \
    X(getBlockDifficultyFirstMaxRounds) X(getBlockDifficultyFollowUpMaxRounds)                 \
    X(getBlockDifficultyCurrentRounds) X(getBlockDifficultyState)                              \
    X(getRemainingDifficultyTimestamp)                                                         \
    X(getBlockProtectCurrentRounds) X(currentMapId) X(currentBlockRound)
#define VESK_ADVENTURE_RECORD_FIELDS(X) VESK_BOARD_RECORD_FIELDS(X)                            \
    X(currTargetScore) X(targetMaxScore) X(targetGem) X(targetGemNum) X(targetGemMaxNum)       \
    X(retry) X(cueValue) X(oneStage) X(twoStage) X(getBlockAdventureDifficultyTime)            \
    X(currentBlockRound)
#define VESK_EVALUATE_RECORD_FIELDS(X) \
    X(evaluateStarCount) X(evaluateShowCount) X(winStreakCount) X(breakRecordCount)
#define VESK_SETTING_RECORD_FIELDS(X) \
    X(bgm) X(sound) X(vibrate) X(displayHelp) X(tutorialFinish) X(tutorialStep)
// clang-format on

#define VESK_RECORD_JSON(Type, FIELDS)               \
    template <typename J>                            \
    void to_json(J& j, const Type& r) {              \
        j = J::object();                             \
        FIELDS(VESK_RECORD_PUT)                      \
    }                                                \
    template <typename J>                            \
    void from_json(const J& j, Type& r) {            \
        ::Game::Record::json_form::RequireObject(j); \
        r = Type{};                                  \
        FIELDS(VESK_RECORD_TAKE)                     \
    }

VESK_RECORD_JSON(TileRecord, VESK_TILE_RECORD_FIELDS)
VESK_RECORD_JSON(BlockTileRecord, VESK_BLOCK_TILE_RECORD_FIELDS)
VESK_RECORD_JSON(BlockRecord, VESK_BLOCK_RECORD_FIELDS)
VESK_RECORD_JSON(BoardRecord, VESK_BOARD_RECORD_FIELDS)
VESK_RECORD_JSON(ClassicRecord, VESK_CLASSIC_RECORD_FIELDS)
VESK_RECORD_JSON(AdventureRecord, VESK_ADVENTURE_RECORD_FIELDS)
VESK_RECORD_JSON(EvaluateRecord, VESK_EVALUATE_RECORD_FIELDS)
VESK_RECORD_JSON(SettingRecord, VESK_SETTING_RECORD_FIELDS)

}  // namespace Game::Record

namespace Game {

struct DataCollectionData {
    std::optional<Record::IntDictionary<std::int32_t>> CollectionCountDic;
    std::optional<Record::IntDictionary<bool>> FinishCollectionDic;
    std::optional<Record::IntDictionary<std::int32_t>> UpLoadCollectionCountDic;
    std::optional<Record::IntDictionary<std::int32_t>> UpLoadCollectionCountDicRank;
    std::optional<Record::IntDictionary<std::int32_t>> UpLoadCollectionCountDicAchievement;
    bool operator==(const DataCollectionData&) const = default;
};

// clang-format off
#define VESK_DATA_COLLECTION_FIELDS(X)                                                         \
    X(CollectionCountDic) X(FinishCollectionDic) X(UpLoadCollectionCountDic)                   \
    X(UpLoadCollectionCountDicRank) X(UpLoadCollectionCountDicAchievement)
// clang-format on

VESK_RECORD_JSON(DataCollectionData, VESK_DATA_COLLECTION_FIELDS)

}  // namespace Game

#undef VESK_RECORD_PUT
#undef VESK_RECORD_TAKE
#undef VESK_RECORD_JSON
#undef VESK_TILE_RECORD_FIELDS
#undef VESK_BLOCK_TILE_RECORD_FIELDS
#undef VESK_BLOCK_RECORD_FIELDS
#undef VESK_BOARD_RECORD_FIELDS
#undef VESK_CLASSIC_RECORD_FIELDS
#undef VESK_ADVENTURE_RECORD_FIELDS
#undef VESK_EVALUATE_RECORD_FIELDS
#undef VESK_SETTING_RECORD_FIELDS
#undef VESK_DATA_COLLECTION_FIELDS
