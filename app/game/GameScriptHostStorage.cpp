// host.prefs and host.records: preferences and player records, bounded in size.
#include "app/game/GameScriptArgs.h"
#include "app/game/GameScriptHost.h"
#include "app/game/PlayerRecordStore.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/util/LogUtils.h"

using Engine::Framework::LogUtils;
using Engine::Framework::PlayerPrefsTool;
using game_script::Flag;
using game_script::Int32;
using game_script::IsNil;
using game_script::None;
using game_script::Number;
using game_script::One;
using game_script::Table;
using game_script::Text;
using rt::ScriptValue;
using rt::ScriptValues;

namespace {

// Whether the game code may set key (to text, or to a number when null):
// each key and text and the whole store are bounded, so that no code can
// grow the file every later launch reads. A refusal is logged and the code
// is told by the setter's false.
bool PrefsWriteFits(const std::string& key, const std::string* text) {
    // Stays null while the write fits; otherwise holds the first reason found. Lengths are in
    // bytes, not characters, and a size equal to its limit still fits.
    const char* why = nullptr;
    // The two length tests come first, so the store is asked for its size only for a key and text
    // that are within bounds themselves.
    if (key.size() > GameScriptHost::kMaxPrefKeyBytes) {
        why = "the key is longer than the limit";
    } else if (text != nullptr && text->size() > GameScriptHost::kMaxPrefTextBytes) {
        why = "the text is longer than the limit";
    } else if ((text != nullptr ? PlayerPrefsTool::StoredBytesIfSet(key, *text)
                                : PlayerPrefsTool::StoredBytesIfSetNumber(key)) >
               GameScriptHost::kMaxPrefStoreBytes) {
        why = "the preferences would exceed their limit";
    }
    if (why == nullptr) {
        return true;
    }
    // The key is cut to 64 bytes, since an overlong key may be the very reason for the refusal and
    // would otherwise fill the log.
    LogUtils::LogWarning(
        "[script] preference \"{0}\" not written: {1} (keys {2} bytes, texts {3} bytes, all "
        "preferences {4} bytes)",
        key.substr(0, 64), why, GameScriptHost::kMaxPrefKeyBytes, GameScriptHost::kMaxPrefTextBytes,
        GameScriptHost::kMaxPrefStoreBytes);
    return false;
}

}  // namespace

void GameScriptHost::BindStorage(rt::ScriptVm& vm) {
    Set(vm, "prefs.getInt", [](GameScriptHost&, const ScriptValues& args) {
        // A missing or nil second argument means 0; the other getters treat their fallback the
        // same way, with 0.0, an empty text and false.
        const int fallback = IsNil(args, 1) ? 0 : Int32(args, 1);
        return One(static_cast<std::int64_t>(PlayerPrefsTool::GetInt(Text(args, 0), fallback)));
    });
    Set(vm, "prefs.setInt", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        // Both arguments are read before the bounds are checked, so the value is converted even
        // when the write is then refused. The other setters keep this order.
        const int value = Int32(args, 1);
        // Null stands for a value that is not text: only the key's length and the size of the
        // whole store are checked.
        if (!PrefsWriteFits(key, nullptr)) {
            return One(false);
        }
        PlayerPrefsTool::SetInt(key, value);
        return One(true);
    });
    Set(vm, "prefs.getFloat", [](GameScriptHost&, const ScriptValues& args) {
        // Script numbers are doubles, preferences floats. A fallback of 0.1 is narrowed and
        // widened again, and is then about 0.10000000149, so scripts should not compare such
        // results for equality.
        const float fallback = IsNil(args, 1) ? 0.0f : static_cast<float>(Number(args, 1));
        return One(static_cast<double>(PlayerPrefsTool::GetFloat(Text(args, 0), fallback)));
    });
    Set(vm, "prefs.setFloat", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        const auto value = static_cast<float>(Number(args, 1));
        if (!PrefsWriteFits(key, nullptr)) {
            return One(false);
        }
        PlayerPrefsTool::SetFloat(key, value);
        return One(true);
    });
    Set(vm, "prefs.getString", [](GameScriptHost&, const ScriptValues& args) {
        const std::string fallback = IsNil(args, 1) ? std::string() : Text(args, 1);
        return One(PlayerPrefsTool::GetString(Text(args, 0), fallback));
    });
    Set(vm, "prefs.setString", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        const std::string value = Text(args, 1);
        // Passing the text makes its own length count, as well as its share of the whole store.
        if (!PrefsWriteFits(key, &value)) {
            return One(false);
        }
        PlayerPrefsTool::SetString(key, value);
        return One(true);
    });
    Set(vm, "prefs.getBool", [](GameScriptHost&, const ScriptValues& args) {
        const bool fallback = IsNil(args, 1) ? false : Flag(args, 1);
        return One(PlayerPrefsTool::GetBool(Text(args, 0), fallback));
    });
    Set(vm, "prefs.setBool", [](GameScriptHost&, const ScriptValues& args) {
        const std::string key = Text(args, 0);
        const bool value = Flag(args, 1);
        // A boolean is bounded like a number, by key and store size only.
        if (!PrefsWriteFits(key, nullptr)) {
            return One(false);
        }
        PlayerPrefsTool::SetBool(key, value);
        return One(true);
    });
    Set(vm, "prefs.has", [](GameScriptHost&, const ScriptValues& args) {
        return One(PlayerPrefsTool::HasKey(Text(args, 0)));
    });
    Set(vm, "prefs.delete", [](GameScriptHost&, const ScriptValues& args) {
        PlayerPrefsTool::DeleteKey(Text(args, 0));
        return None();
    });
    // The setters above do not call Save themselves, so a script calls this to have its changes
    // written; the result tells whether that succeeded.
    Set(vm, "prefs.save",
        [](GameScriptHost&, const ScriptValues&) { return One(PlayerPrefsTool::Save()); });
    // A kind that PlayerRecordStore does not know throws std::invalid_argument instead of giving
    // nil.
    Set(vm, "records.get", [](GameScriptHost&, const ScriptValues& args) {
        return One(PlayerRecordStore::GetRecordJson(Text(args, 0)));
    });
    Set(vm, "records.set", [](GameScriptHost&, const ScriptValues& args) {
        const std::string kind = Text(args, 0);
        const nlohmann::json members = Table(args, 1);
        // A record is stored as a preference text: the same bounds apply.
        const std::size_t bytes = members.dump().size();
        // Counts the JSON text of the members passed in and adds it whole to what is stored, with
        // nothing taken off for values they replace: 1000 bytes stored and 50 bytes of members are
        // compared as 1050, even when they overwrite 50 old bytes.
        if (bytes > GameScriptHost::kMaxPrefTextBytes ||
            PlayerPrefsTool::StoredBytes() + bytes > GameScriptHost::kMaxPrefStoreBytes) {
            LogUtils::LogWarning(
                "[script] record \"{0}\" not written: {1} bytes of members pass the limits of "
                "the preferences",
                kind.substr(0, 64), bytes);
            // The script sees false here and also when the save below fails. The difference is
            // that here nothing was set, while after a failed save the record holds for this run.
            return One(false);
        }
        return One(PlayerRecordStore::SetRecordMembers(kind, members));
    });
}
