/*
 * Checks two serializers, one for JSON text and one for tagged binary objects, through files and
 * streams. Binary types are first registered under a name; that name travels with the value and is
 * checked when the bytes are read. Both log a failed read, but JSON then returns an empty optional
 * and the binary form a default-built record. The lower-level ToBytes and FromBytes throw instead.
 */
#include "framework/data/SerializeTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"

// Stand-ins for the game's records, in their own namespace: the real ones
// (app/game/PlayerRecords.h) must never meet these in one program.
namespace serialize_fixture::Record {

struct SettingRecord {
    bool bgm = true;
    bool sound = true;
    int tutorialStep = 0;
    std::string cueValue;
    std::map<std::string, int> counts;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(SettingRecord, bgm, sound, tutorialStep, cueValue,
                                                counts)
    bool operator==(const SettingRecord&) const = default;
};

// Registered like SettingRecord, so its bytes are well formed and fail only because the tag names
// another type than the one asked for.
struct OtherRecord {
    int value = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(OtherRecord, value)
};

}  // namespace serialize_fixture::Record

namespace Engine::Framework {

struct Moved {
    int value = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Moved, value)
};

// Can be converted to JSON, so ToBytes compiles for it, but is never registered and therefore
// fails at run time.
struct Unregistered {
    int x = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Unregistered, x)
};

}  // namespace Engine::Framework

namespace {

using Engine::Framework::Moved;
using Engine::Framework::Unregistered;

using Engine::Framework::BinarySerializer;
using Engine::Framework::JsonSerializer;
using Engine::Framework::SerializeTool;
using serialize_fixture::Record::OtherRecord;
using serialize_fixture::Record::SettingRecord;

class SerializeToolTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The failure tests look for messages in m_console, so logging is opened before they run.
        Engine::Framework::GlobalTools::bIsOpenDebugLog = true;
        Engine::Framework::LogUtils::Init(Engine::Framework::GlobalTools::bIsOpenDebugLog);
        // SetUp runs before each test while registrations may remain from the previous one, so
        // registering the same type under the same name again has to be accepted.
        BinarySerializer::Register<SettingRecord>("Game.Record.SettingRecord");
        BinarySerializer::Register<OtherRecord>("Game.Record.OtherRecord");
    }
    std::string PathOf(const std::string& name) const { return (m_root.path() / name).string(); }
    // The string holds an escaped quote and all the characters at which pretty printing could
    // break a line, so a break inside a string would change the record. The map's keys are digits,
    // which must stay text.
    SettingRecord Sample() const {
        return {false, true, 7, "say \"hi\", [then] {go}", {{"3", 30}, {"1", 10}}};
    }
};

TEST_F(SerializeToolTest, JsonRoundTripUsesTheFieldNames) {
    const std::string path = PathOf("json/setting.json");
    SerializeTool::json.Serialize(path, Sample(), false);
    const nlohmann::json written = nlohmann::json::parse(vesk::test::ReadFile(path));
    EXPECT_EQ(written.at("tutorialStep"), 7);
    EXPECT_EQ(written.at("bgm"), false);
    EXPECT_EQ(written.at("counts").at("3"), 30);
    EXPECT_EQ(SerializeTool::json.Deserialize<SettingRecord>(path), Sample());
}

// Breaks come after an opening brace or bracket, after a comma and after a closing bracket. An
// escaped quote does not end a string, so the ",]" behind it stays on the line.
TEST_F(SerializeToolTest, PrettyJsonBreaksLinesOutsideStringsOnly) {
    EXPECT_EQ(JsonSerializer::PrettyJson(R"({"a":[1,2],"s":"x,[y]{z}\",]"})"),
              "{\n\"a\":[\n1,\n2]\n,\n\"s\":\"x,[y]{z}\\\",]\"}");
    for (const bool pretty : {false, true}) {
        std::ostringstream out;
        SerializeTool::json.Serialize(out, Sample(), pretty);
        const nlohmann::json back = nlohmann::json::parse(out.str());
        EXPECT_EQ(back.get<SettingRecord>(), Sample()) << pretty;
    }
}

TEST_F(SerializeToolTest, JsonFailuresAreLoggedAndGiveNothing) {
    EXPECT_FALSE(SerializeTool::json.Deserialize<SettingRecord>(PathOf("none.json")).has_value());
    m_root.Write("bad.json", "{\"bgm\": ");
    EXPECT_FALSE(SerializeTool::json.Deserialize<SettingRecord>(PathOf("bad.json")).has_value());
    EXPECT_TRUE(m_console.Contains("Deserialize Fail:" + PathOf("bad.json")));
    // Valid JSON with a string where an int belongs fails as a whole; no partly filled record is
    // returned.
    m_root.Write("wrongtype.json", "{\"tutorialStep\": \"seven\"}");
    EXPECT_FALSE(
        SerializeTool::json.Deserialize<SettingRecord>(PathOf("wrongtype.json")).has_value());
}

TEST_F(SerializeToolTest, BinaryRoundTripThroughFilesAndStreams) {
    const std::string path = PathOf("bin/setting.bin");
    SerializeTool::bin.Serialize(path, Sample());
    EXPECT_EQ(SerializeTool::bin.Deserialize<SettingRecord>(path), Sample());
    std::stringstream stream;
    SerializeTool::bin.Serialize(stream, Sample());
    EXPECT_EQ(SerializeTool::bin.Deserialize<SettingRecord>(stream), Sample());
    // A missing file gives a default record here, so a caller cannot tell it from a stored record
    // with default values.
    EXPECT_EQ(SerializeTool::bin.Deserialize<SettingRecord>(PathOf("none.bin")), SettingRecord{});
}

TEST_F(SerializeToolTest, OldNamespaceResolvesToTheEngineNamespace) {
    BinarySerializer::Register<Moved>("Engine.Framework.Moved", "Framework");
    // Written by an older build under "Vesk.": the stored tag names the old namespace.
    const nlohmann::json stored = {
        {"type", "Vesk.Framework.Moved"}, {"assembly", "Framework"}, {"value", {{"value", 42}}}};
    const std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(stored);
    EXPECT_EQ(BinarySerializer::FromBytes<Moved>(bytes).value, 42);
    // The name must start with "Vesk." to be changed, and then every occurrence is replaced:
    // "Vesk.A.Vesk.B" becomes "Engine.A.Engine.B", while "Game.Vesk.B" is left alone. The assembly
    // is appended after a comma.
    EXPECT_EQ(BinarySerializer::VeskToEngineBinder::BindToType("Asm", "Vesk.A.Vesk.B"),
              "Engine.A.Engine.B, Asm");
    EXPECT_EQ(BinarySerializer::VeskToEngineBinder::BindToType("Asm", "Game.Vesk.B"),
              "Game.Vesk.B, Asm");
}

TEST_F(SerializeToolTest, UnknownOrDamagedObjectsFailCleanly) {
    const std::vector<std::uint8_t> good = BinarySerializer::ToBytes(Sample());
    const std::vector<std::uint8_t> other = BinarySerializer::ToBytes(OtherRecord{5});
    const std::vector<std::uint8_t> unknown =
        nlohmann::json::to_cbor(nlohmann::json{{"type", "System.Diagnostics.Process"},
                                               {"assembly", "System"},
                                               {"value", nlohmann::json::object()}});
    const std::vector<std::uint8_t> untagged =
        nlohmann::json::to_cbor(nlohmann::json{{"bgm", false}});
    const std::vector<std::uint8_t> truncated(
        good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const std::vector<std::uint8_t> garbage = {0xFF, 0x00, 0x13, 0x37};
    // In order: a registered type that was not asked for, a name nobody registered, an object
    // without a tag, half of a good object, and bytes that hold no such object. FromBytes throws
    // for each, and the stream form turns the same failure into a default record.
    for (const auto* bytes : {&other, &unknown, &untagged, &truncated, &garbage}) {
        EXPECT_THROW((void)BinarySerializer::FromBytes<SettingRecord>(*bytes), std::exception);
        std::istringstream in(std::string(bytes->begin(), bytes->end()));
        EXPECT_EQ(SerializeTool::bin.Deserialize<SettingRecord>(in), SettingRecord{});
    }
    EXPECT_TRUE(m_console.Contains("Deserialize Fail:Game.Record.SettingRecord"));
    EXPECT_THROW((void)BinarySerializer::ToBytes(Unregistered{}), std::logic_error);
}

}  // namespace
