// Asset archives written by `vesk bundle build` (and damaged copies of them,
// and hostile ones packed by Python), opened and read synchronously.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/assets/AssetArchive.h"
#include "runtime/assets/AssetSystem.h"
#include "runtime/assets/DependencyManifest.h"
#include "runtime/assets/SceneAsset.h"
#include "runtime/assets/TemplateAsset.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/BundleMaker.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;
using rt::AssetArchive;

constexpr const char* kButton = "Assets/UI/package_ui/button.prefab";
constexpr const char* kNotes = "Assets/UI/package_ui/notes.txt";
constexpr const char* kClick = "Assets/UI/package_ui/click.wav";

class AssetArchiveTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        m_wav = MakeWav(64);
        BuildBundles(m_root.path() / "src", out(),
                     {{kButton, R"({"name": "Button", "components": [{"type": "rt.UI.Button"}]})"},
                      {kNotes, std::string("line one\nline two\0binary", 24)},
                      {kClick, m_wav},
                      {"Assets/Common/package_common/shared.txt", "shared"}});
    }
    fs::path out() const { return m_root.path() / "out"; }
    std::string ui() const { return (out() / "package_ui.bundle").string(); }
    // A damaged copy of package_ui.bundle.
    std::string Damaged(const std::function<void(std::vector<std::uint8_t>&)>& damage) {
        auto bytes = ReadBytes(ui());
        damage(bytes);
        const fs::path copy = m_root.path() / ("damaged" + std::to_string(++m_copies) + ".bundle");
        WriteBytes(copy, bytes);
        return copy.string();
    }

    std::string m_wav;
    int m_copies = 0;
};

TEST_F(AssetArchiveTest, ReadsEveryKindByNameAndKeepsOneObjectPerName) {
    const auto archive = AssetArchive::LoadFromFile(ui(), AssetArchive::kStandardOffset);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->name(), "package_ui");
    EXPECT_EQ(archive->GetAllAssetNames(), (std::vector<std::string>{kButton, kClick, kNotes}));
    EXPECT_TRUE(archive->Contains(kNotes));
    EXPECT_FALSE(archive->Contains("Assets/Common/package_common/shared.txt"));

    const auto button = rt::AssetCast<rt::TemplateAsset>(archive->LoadAsset(kButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->root().name, "Button");
    EXPECT_EQ(button->name(), kButton);
    const auto notes = rt::AssetCast<rt::TextAsset>(archive->LoadAsset(kNotes));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->text(), std::string("line one\nline two\0binary", 24));
    const auto click = rt::AssetCast<rt::AudioClipAsset>(archive->LoadAsset(kClick));
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->IsRiffWave());
    EXPECT_EQ(std::string(click->bytes().begin(), click->bytes().end()), m_wav);

    EXPECT_EQ(archive->LoadAsset(kButton), button);
    EXPECT_EQ(engine().world().objectCount(), 0u) << "assets stay outside the World";
}

TEST_F(AssetArchiveTest, ManifestAnswersDependenciesOfTheBuild) {
    BuildBundles(m_root.path() / "src2", m_root.path() / "out2",
                 {{"Assets/A/package_a/a.prefab",
                   R"({"components": [{"type": "rt.UI.Image",
                       "fields": {"spriteName": "Assets/B/package_b/b.txt"}}]})"},
                  {"Assets/B/package_b/b.prefab",
                   R"({"components": [{"type": "rt.UI.Text",
                       "fields": {"text": "Assets/C/package_c/c.txt"}}]})"},
                  {"Assets/B/package_b/b.txt", "b"},
                  {"Assets/C/package_c/c.txt", "c"}});
    const auto archive = AssetArchive::LoadFromFile(
        (m_root.path() / "out2" / "assetbundle.bundle").string(), AssetArchive::kStandardOffset);
    ASSERT_NE(archive, nullptr);
    const auto manifest =
        rt::AssetCast<rt::DependencyManifest>(archive->LoadAsset(rt::kManifestAssetName));
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->GetAllDependencies("package_a"),
              (std::vector<std::string>{"package_b", "package_c"}));
    EXPECT_EQ(manifest->GetDirectDependencies("package_a"),
              (std::vector<std::string>{"package_b"}));
    EXPECT_TRUE(manifest->GetAllDependencies("package_c").empty());
}

TEST_F(AssetArchiveTest, DamagedManifestsGiveNoneAndALogLine) {
    const std::string manifest = (out() / "assetbundle.bundle").string();
    auto bytes = ReadBytes(manifest);
    bytes[bytes.size() / 2] ^= 0x40;
    fs::create_directories(m_root.path() / "flipped");
    WriteBytes(m_root.path() / "flipped" / "assetbundle.bundle", bytes);
    EXPECT_EQ(
        AssetArchive::LoadFromFile((m_root.path() / "flipped" / "assetbundle.bundle").string(), 17),
        nullptr);
    EXPECT_TRUE(m_console.Contains("CRC-32"));

    const std::vector<std::pair<std::string, std::string>> contents = {
        {"{", "not valid JSON"},
        {R"({"format": 1, "archives": {"../../etc": []}})", "unsafe archive name"},
        {R"({"format": 1, "archives": {"a": ["b\\c"]}})", "unsafe dependency name"},
    };
    int n = 0;
    for (const auto& [content, reason] : contents) {
        SCOPED_TRACE(content);
        const fs::path dir = m_root.path() / ("m" + std::to_string(++n));
        fs::create_directories(dir);
        MakeZipWithPython(dir / "m.zip", {{std::string(rt::kManifestAssetName), content}});
        PrefixZipWithPython(dir / "m.zip", dir / "assetbundle.bundle");
        const auto archive = AssetArchive::LoadFromFile((dir / "assetbundle.bundle").string(), 17);
        ASSERT_NE(archive, nullptr);
        m_console.Clear();
        EXPECT_EQ(archive->LoadAsset(rt::kManifestAssetName), nullptr);
        EXPECT_TRUE(m_console.Contains(reason));
        archive->Unload(true);
    }
}

TEST_F(AssetArchiveTest, RawArchiveOpensAtOffsetZero) {
    const fs::path zip = m_root.path() / "raw.bundle";
    MakeZipWithPython(zip, {{"Assets/R/package_raw/r.txt", "raw text"}});
    const auto archive = AssetArchive::LoadFromFile(zip.string(), 0);
    ASSERT_NE(archive, nullptr);
    const auto text =
        rt::AssetCast<rt::TextAsset>(archive->LoadAsset("Assets/R/package_raw/r.txt"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "raw text");
    // The same bare zip is refused where the prefix is expected.
    archive->Unload(true);
    EXPECT_EQ(AssetArchive::LoadFromFile(zip.string(), AssetArchive::kStandardOffset), nullptr);
}

TEST_F(AssetArchiveTest, DamagedArchivesGiveNoneAndALogLine) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty file", [](auto& b) { b.clear(); }, "shorter than the archive prefix"},
        {"cut inside the prefix", [](auto& b) { b.resize(10); }, "shorter than the archive prefix"},
        {"cut inside the payload", [](auto& b) { b.erase(b.end() - 30, b.end()); },
         "payload length"},
        {"one byte appended", [](auto& b) { b.push_back(0); }, "payload length"},
        {"payload byte flipped", [](auto& b) { b[40] ^= 0x20; }, "CRC-32"},
        {"CRC byte flipped", [](auto& b) { b[14] ^= 0x01; }, "CRC-32"},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }, "wrong magic"},
        {"unknown version", [](auto& b) { b[4] = 2; }, "version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.Clear();
        EXPECT_EQ(AssetArchive::LoadFromFile(Damaged(c.damage), AssetArchive::kStandardOffset),
                  nullptr);
        EXPECT_TRUE(m_console.Contains("Failed to open the asset archive"));
        EXPECT_TRUE(m_console.Contains(c.reason));
    }
    m_console.Clear();
    EXPECT_EQ(AssetArchive::LoadFromFile((out() / "missing.bundle").string(), 17), nullptr);
    EXPECT_TRUE(m_console.Contains("cannot open the file"));
    EXPECT_EQ(AssetArchive::LoadFromFile(ui(), 1u << 30), nullptr);
    EXPECT_TRUE(m_console.Contains("shorter than the archive offset"));
    // Nothing of the failures stays registered: the good archive still opens.
    EXPECT_NE(AssetArchive::LoadFromFile(ui(), AssetArchive::kStandardOffset), nullptr);
}

TEST_F(AssetArchiveTest, HostileEntryNamesRefuseTheWholeArchive) {
    const std::vector<std::vector<ZipEntrySpec>> archives = {
        {{"Assets/ok.txt", "x"}, {"../escape.txt", "x"}},
        {{"/etc/absolute.txt", "x"}},
        {{"Assets\\back\\slash.txt", "x"}},
        {{"C:/drive.txt", "x"}},
        {{"Assets/./dot.txt", "x"}},
        {{"Assets//empty.txt", "x"}},
        {{"Assets/twice.txt", "a"}, {"Assets/twice.txt", "b"}},
    };
    int n = 0;
    for (const auto& entries : archives) {
        SCOPED_TRACE(entries.back().name);
        const fs::path zip = m_root.path() / ("hostile" + std::to_string(++n) + ".zip");
        const fs::path archive = m_root.path() / ("hostile" + std::to_string(n) + ".bundle");
        MakeZipWithPython(zip, entries);
        PrefixZipWithPython(zip, archive);
        m_console.Clear();
        EXPECT_EQ(AssetArchive::LoadFromFile(archive.string(), AssetArchive::kStandardOffset),
                  nullptr);
        EXPECT_TRUE(m_console.Contains("Failed to open the asset archive")) << n;
    }
}

TEST_F(AssetArchiveTest, PythonPrefixIsReadAndAWrongOneRefused) {
    const fs::path zip = m_root.path() / "p.zip";
    MakeZipWithPython(zip, {{"Assets/P/package_p/p.txt", "from python"}});
    PrefixZipWithPython(zip, m_root.path() / "package_p.bundle");
    PrefixZipWithPython(zip, m_root.path() / "badcrc.bundle", 1, 1);
    PrefixZipWithPython(zip, m_root.path() / "badversion.bundle", 9);
    const auto good = AssetArchive::LoadFromFile((m_root.path() / "package_p.bundle").string(), 17);
    ASSERT_NE(good, nullptr);
    EXPECT_NE(good->LoadAsset("Assets/P/package_p/p.txt"), nullptr);
    EXPECT_EQ(AssetArchive::LoadFromFile((m_root.path() / "badcrc.bundle").string(), 17), nullptr);
    EXPECT_EQ(AssetArchive::LoadFromFile((m_root.path() / "badversion.bundle").string(), 17),
              nullptr);
}

TEST_F(AssetArchiveTest, DamagedEntryOrContentFailsThatReadOnly) {
    // A stored entry whose bytes are damaged under a prefix that matches them:
    // the zip's own CRC catches it when the entry is read.
    const fs::path zip = m_root.path() / "e.zip";
    MakeZipWithPython(zip, {{"Assets/E/package_e/bad.txt", "ABCDEFGHIJKLMNOP", false, true},
                            {"Assets/E/package_e/good.txt", "good"},
                            {"Assets/E/package_e/broken.prefab", "{not json"},
                            {"Assets/E/package_e/wrong.prefab", R"({"layer": "five"})"}});
    auto bytes = ReadBytes(zip);
    bytes[FindBytes(bytes, "ABCDEFGH")] = 'Z';
    WriteBytes(zip, bytes);
    PrefixZipWithPython(zip, m_root.path() / "package_e.bundle");
    const auto archive =
        AssetArchive::LoadFromFile((m_root.path() / "package_e.bundle").string(), 17);
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"Assets/E/package_e/bad.txt", "Assets/E/package_e/broken.prefab",
                             "Assets/E/package_e/wrong.prefab", "Assets/E/package_e/absent.txt"}) {
        SCOPED_TRACE(name);
        m_console.Clear();
        EXPECT_EQ(archive->LoadAsset(name), nullptr);
        EXPECT_TRUE(m_console.Contains("Failed to read the asset"));
    }
    EXPECT_NE(archive->LoadAsset("Assets/E/package_e/good.txt"), nullptr);
}

TEST_F(AssetArchiveTest, ArchiveOfOneNameOpensOnceAtATime) {
    const auto first = AssetArchive::LoadFromFile(ui(), 17);
    ASSERT_NE(first, nullptr);
    const fs::path copy = m_root.path() / "copy" / "package_ui.bundle";
    fs::create_directories(copy.parent_path());
    fs::copy_file(ui(), copy);
    EXPECT_EQ(AssetArchive::LoadFromFile(copy.string(), 17), nullptr);
    EXPECT_TRUE(m_console.Contains("another archive named package_ui is already open"));
    EXPECT_EQ(engine().assets().FindOpenArchive("package_ui"), first);
    first->Unload(false);
    EXPECT_EQ(engine().assets().FindOpenArchive("package_ui"), nullptr);
    EXPECT_NE(AssetArchive::LoadFromFile(copy.string(), 17), nullptr);
}

TEST_F(AssetArchiveTest, UnloadWithObjectsMarksThemAndWithoutKeepsThem) {
    const auto archive = AssetArchive::LoadFromFile(ui(), 17);
    ASSERT_NE(archive, nullptr);
    const rt::AssetPtr kept = archive->LoadAsset(kNotes);
    archive->Unload(false);
    EXPECT_TRUE(archive->IsUnloaded());
    EXPECT_FALSE(kept->IsUnloaded());
    EXPECT_EQ(archive->LoadAsset(kNotes), nullptr);
    EXPECT_TRUE(m_console.Contains("is closed"));

    const auto again = AssetArchive::LoadFromFile(ui(), 17);
    ASSERT_NE(again, nullptr);
    const auto button = rt::AssetCast<rt::TemplateAsset>(again->LoadAsset(kButton));
    const rt::WeakRef<rt::Asset> weak(button.get());
    again->Unload(true);
    EXPECT_TRUE(button->IsUnloaded());
    EXPECT_FALSE(weak);
    EXPECT_EQ(button->Instantiate(), nullptr) << "an unloaded template makes no objects";
    EXPECT_EQ(engine().world().objectCount(), 0u);
}

TEST_F(AssetArchiveTest, UnloadUnusedFreesOnlyWhatNobodyHolds) {
    const auto archive = AssetArchive::LoadFromFile(ui(), 17);
    ASSERT_NE(archive, nullptr);
    const rt::AssetPtr held = archive->LoadAsset(kNotes);
    const rt::Asset* dropped = archive->LoadAsset(kButton).get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(engine().assets().UnloadUnusedAssets(), 1u);
    EXPECT_FALSE(held->IsUnloaded());
    EXPECT_EQ(archive->LoadAsset(kNotes), held);
    EXPECT_NE(archive->LoadAsset(kButton), nullptr) << "a freed asset is read again on demand";
}

}  // namespace
}  // namespace vesk::test
