// `vesk bundle build` and `vesk bundle verify` as content preparers run
// them: the real tool on real folders, and damaged copies of its output.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/BundleMaker.h"
#include "tests/support/TempDir.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;

// Five sources that make five archives. The window prefab refers to package_common directly and to
// package_icons from a nested child, so both must become dependencies of package_ui; the scene's
// text field does the same for Level1 and package_text. The path inside notes.txt leads nowhere
// and must not count, because plain text is not searched for references.
const std::map<std::string, std::string> kSources = {
    {"Assets/UI/package_ui/window.prefab",
     R"({"name": "Window", "components": [{"type": "rt.UI.Image",
         "fields": {"spriteName": "Assets/Common/package_common/atlas.txt"}}],
         "children": [{"name": "Icon", "components": [{"type": "rt.UI.Image",
         "fields": {"spriteName": "Assets/Icons/package_icons/star.txt"}}]}]})"},
    {"Assets/Common/package_common/atlas.txt", "atlas"},
    {"Assets/Icons/package_icons/star.txt", "star"},
    {"Assets/Text/package_text/notes.txt", "not a reference: Assets/Nowhere/package_x/y.txt"},
    {"Assets/Scenes/Level1.scene",
     R"({"roots": [{"name": "Root", "components": [{"type": "rt.UI.Text",
         "fields": {"text": "Assets/Text/package_text/notes.txt"}}]}]})"},
};

// Works in one temporary folder per test: sources in src(), the built set in out(), and damaged or
// extra sets beside them. Tests that call Copy have to build into out() first.
class BundleCommandTest : public ::testing::Test {
protected:
    fs::path src() const { return m_dir.path() / "src"; }
    fs::path out() const { return m_dir.path() / "out"; }
    CommandResult Build(const fs::path& from, const fs::path& to, const std::string& env = {}) {
        return RunBundleCommand(
            "build " + ShellQuote(from.string()) + " " + ShellQuote(to.string()), env);
    }
    CommandResult Verify(const fs::path& dir) {
        return RunBundleCommand("verify " + ShellQuote(dir.string()));
    }
    // A copy of the built folder for one damage.
    fs::path Copy(const std::string& name) {
        // Each name can serve only once per test, since copying onto files that already exist is
        // an error.
        const fs::path copy = m_dir.path() / name;
        fs::copy(out(), copy, fs::copy_options::recursive);
        return copy;
    }
    TempDir m_dir;
};

TEST_F(BundleCommandTest, BuildsArchivesAndManifestWithProgressAndSameBytesEveryTime) {
    BuildBundles(src(), out(), kSources);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out())) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before the comparison. Upper
    // case sorts first, which puts Level1 ahead of the rest.
    std::sort(names.begin(), names.end());
    // A folder named package_… gives its name to the archive, a scene gives its own file name, and
    // the manifest comes on top: five archives and one manifest make the six files, and also the
    // six progress steps checked below.
    EXPECT_EQ(names, (std::vector<std::string>{"Level1.bundle", "assetbundle.bundle",
                                               "package_common.bundle", "package_icons.bundle",
                                               "package_text.bundle", "package_ui.bundle"}));
    // Another run, later, in another time zone, into another folder: the same bytes.
    const auto again = Build(src(), m_dir.path() / "again", "TZ=Asia/Tokyo");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("[6/6] assetbundle.bundle (manifest)"), std::string::npos)
        << again.output;
    EXPECT_NE(again.output.find("[1/6] Level1.bundle (1 assets)"), std::string::npos);
    for (const std::string& name : names) {
        EXPECT_EQ(ReadBytes(out() / name), ReadBytes(m_dir.path() / "again" / name)) << name;
    }
    // The payload is a zip the standard tools read, entries named by resource path.
    const auto payload = ReadBytes(out() / "package_ui.bundle");
    // The zip starts after a 17-byte header, so the first 17 bytes are dropped before unzip sees
    // the file. The manifest is cut the same way below: tail -c +18 starts at the 18th byte.
    WriteBytes(m_dir.path() / "ui.zip",
               std::vector<std::uint8_t>(payload.begin() + 17, payload.end()));
    const auto listing = RunCommand("unzip -Z1 " + ShellQuote((m_dir.path() / "ui.zip").string()));
    EXPECT_EQ(listing.output, "Assets/UI/package_ui/window.prefab\n");
    const auto manifest =
        RunCommand("tail -c +18 " + ShellQuote((out() / "assetbundle.bundle").string()) + " > " +
                   ShellQuote((m_dir.path() / "m.zip").string()) + " && unzip -p " +
                   ShellQuote((m_dir.path() / "m.zip").string()) + " AssetBundleManifest");
    // The raw string has to match the manifest's indentation and line breaks exactly, and the
    // closing bracket after package_icons shows that the list holds these two names and no more.
    EXPECT_NE(manifest.output.find(R"("package_ui": [
      "package_common",
      "package_icons"
    ])"),
              std::string::npos)
        << manifest.output;
    EXPECT_NE(manifest.output.find(R"("Level1": [
      "package_text"
    ])"),
              std::string::npos);
    const auto ok = Verify(out());
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
}

TEST_F(BundleCommandTest, VerifyRejectsEveryDamageWithExitCodeOne) {
    BuildBundles(src(), out(), kSources);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* message;
    };
    // Rewrites one file of a copy in place; the header is not recomputed, so a changed payload no
    // longer agrees with it.
    auto patch = [](const fs::path& file,
                    const std::function<void(std::vector<std::uint8_t>&)>& f) {
        auto bytes = ReadBytes(file);
        f(bytes);
        WriteBytes(file, bytes);
    };
    // Each case pairs one damage with a piece of the message it must cause, so a rejection for
    // some other reason fails the test. The crc case flips one bit in the header and leaves the
    // payload alone, while the magic case changes the second byte of the file.
    const std::vector<Case> cases = {
        {"truncated",
         [&](const fs::path& d) {
             // Ten bytes fewer at the end make the payload shorter than the header says.
             patch(d / "package_ui.bundle", [](auto& b) { b.erase(b.end() - 10, b.end()); });
         },
         "package_ui.bundle: payload length"},
        {"crc",
         [&](const fs::path& d) { patch(d / "package_ui.bundle", [](auto& b) { b[13] ^= 1; }); },
         "CRC-32"},
        {"magic",
         [&](const fs::path& d) { patch(d / "package_text.bundle", [](auto& b) { b[1] = 'x'; }); },
         "wrong magic"},
        {"dependency-missing", [](const fs::path& d) { fs::remove(d / "package_icons.bundle"); },
         "package_ui depends on package_icons, which has no archive file"},
        {"manifest-missing", [](const fs::path& d) { fs::remove(d / "assetbundle.bundle"); },
         "assetbundle.bundle is missing"},
        {"stranger",
         [](const fs::path& d) {
             // The extra archive is a sound one, copied byte for byte, so only the comparison with
             // the manifest can give it away.
             fs::copy_file(d / "package_text.bundle", d / "package_extra.bundle");
         },
         "package_extra.bundle is not in the manifest"},
        {"manifest-damaged",
         [&](const fs::path& d) {
             // The expected text is just the archive's name, which leaves open which check notices
             // the flipped byte.
             patch(d / "assetbundle.bundle", [](auto& b) { b[b.size() / 2] ^= 0xff; });
         },
         "assetbundle.bundle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the damages from adding up, and out() itself stays
        // intact.
        const fs::path copy = Copy(c.name);
        c.damage(copy);
        const auto result = Verify(copy);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    // A folder that does not exist ends with the same exit code as a damaged set.
    EXPECT_EQ(Verify(m_dir.path() / "nothing-here").exitCode, 1);
}

TEST_F(BundleCommandTest, VerifyFindsAReferenceNoDependencyCovers) {
    // An archive set built by an older tool that forgot a dependency: rebuilt
    // here by dropping package_icons from package_ui's list in the manifest.
    BuildBundles(src(), out(), kSources);
    // Unlike the dependency-missing case, package_icons.bundle stays in the folder here. Only
    // comparing the prefab's references with the declared dependencies can show the gap.
    const fs::path copy = Copy("undeclared");
    const auto manifestZip = m_dir.path() / "m.zip";
    auto bytes = ReadBytes(copy / "assetbundle.bundle");
    WriteBytes(manifestZip, std::vector<std::uint8_t>(bytes.begin() + 17, bytes.end()));
    const auto text =
        RunCommand("unzip -p " + ShellQuote(manifestZip.string()) + " AssetBundleManifest");
    std::string edited = text.output;
    const std::string from = "\"package_common\",\n      \"package_icons\"";
    // This has to be an assertion that stops the test: with nothing found, the replace below would
    // get npos as its position and throw. The pattern includes the manifest's line break and six
    // spaces of indentation, and only package_ui lists both names.
    ASSERT_NE(edited.find(from), std::string::npos) << edited;
    edited.replace(edited.find(from), from.size(), "\"package_common\"");
    fs::remove(manifestZip);
    MakeZipWithPython(manifestZip, {{"AssetBundleManifest", edited}});
    // The expected message concerns a reference, so the rewritten manifest must get through the
    // archive checks that come before it.
    PrefixZipWithPython(manifestZip, copy / "assetbundle.bundle");
    const auto result = Verify(copy);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("references Assets/Icons/package_icons/star.txt, but package_ui "
                                 "does not depend on package_icons"),
              std::string::npos)
        << result.output;
}

TEST_F(BundleCommandTest, BuildRefusesContentItCannotPlace) {
    // One broken source per case: a file outside any package folder; a reference to a file missing
    // from the prefab's own package; JSON that breaks off; a number where the scene's list of
    // roots belongs; a backslash in a file name; and a scene that would become assetbundle.bundle,
    // the manifest's own name.
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
        {{{"Assets/UI/loose.txt", "x"}}, "maps to no archive"},
        {{{"Assets/UI/package_ui/a.prefab",
           R"({"components": [{"type": "rt.UI.Image",
               "fields": {"spriteName": "Assets/UI/package_ui/missing.txt"}}]})"}},
         "references Assets/UI/package_ui/missing.txt"},
        {{{"Assets/UI/package_ui/bad.prefab", "{"}}, "not a valid template"},
        {{{"Assets/Scenes/bad.scene", R"({"roots": 3})"}}, "not a valid scene"},
        {{{"Assets/UI/package_ui/a\\b.txt", "x"}}, "cannot be a resource path"},
        {{{"Assets/x/assetbundle.scene", R"({"roots": []})"}}, "is not allowed"},
    };
    int n = 0;
    for (const auto& [files, message] : cases) {
        SCOPED_TRACE(message);
        const fs::path from = m_dir.path() / ("bad" + std::to_string(++n));
        for (const auto& [path, content] : files) {
            // Write takes a path relative to the temporary folder, so the absolute path is turned
            // back into one: the first case becomes bad1/Assets/UI/loose.txt.
            m_dir.Write(fs::relative(from / path, m_dir.path()).string(), content);
        }
        const auto result = Build(from, m_dir.path() / ("badout" + std::to_string(n)));
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find("vesk bundle build: "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
        // The manifest is the last step of a build, so a refused build must not leave one. Without
        // it, verify rejects the folder as well.
        EXPECT_FALSE(
            fs::exists(m_dir.path() / ("badout" + std::to_string(n)) / "assetbundle.bundle"));
    }
}

// WAV bytes the game's decoder refuses: ADPCM (format tag 2 in place of
// PCM), a data chunk cut short, and no WAV at all.
std::map<std::string, std::string> RefusedWavs() {
    std::string adpcm = MakeWav(64);
    // The 12 bytes of RIFF header and 8 of chunk header put the tag at offset 20. It is a
    // little-endian 16-bit number, so changing the low byte alone turns 1 into 2.
    adpcm[20] = 2;  // the fmt chunk's format tag, after "RIFF" size "WAVE" "fmt " size
    const std::string full = MakeWav(64);
    return {{"ADPCM", adpcm},
            {"truncated", full.substr(0, full.size() - 10)},
            {"not a WAV", "hello, not a sound"}};
}

TEST_F(BundleCommandTest, BuildDecodesEveryClipAndRefusesWhatTheGameCannotPlay) {
    const std::string clip = "Assets/Sound/package_sound/click.wav";
    // The good clip goes first, under the same path as the refused ones, so the failures below can
    // only come from the bytes and not from where the file lies.
    BuildBundles(m_dir.path() / "ok", m_dir.path() / "okout", {{clip, MakeWav(64)}});
    EXPECT_EQ(Verify(m_dir.path() / "okout").exitCode, 0);
    int n = 0;
    // The map iterates in key order, not in the order written: wav1 is ADPCM, wav2 is "not a WAV"
    // and wav3 is the truncated clip.
    for (const auto& [what, bytes] : RefusedWavs()) {
        SCOPED_TRACE(what);
        const fs::path from = m_dir.path() / ("wav" + std::to_string(++n));
        m_dir.Write(fs::relative(from / clip, m_dir.path()).string(), bytes);
        const auto result = Build(from, from.string() + "out");
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(clip + ": not a WAV file the game decodes"), std::string::npos)
            << result.output;
    }
}

// An archive set whose clip was replaced after the build (here by Python's
// zipfile, as another tool would) fails verification for each refused kind.
TEST_F(BundleCommandTest, VerifyDecodesEveryClip) {
    const std::string clip = "Assets/Sound/package_sound/click.wav";
    BuildBundles(src(), out(), {{clip, MakeWav(64)}});
    int n = 0;
    for (const auto& [what, bytes] : RefusedWavs()) {
        SCOPED_TRACE(what);
        const fs::path copy = Copy("verify" + std::to_string(++n));
        const fs::path zip = m_dir.path() / "sound.zip";
        // The script opens the archive for writing from scratch, so sound.zip can be reused in
        // each round and holds just the one refused clip.
        MakeZipWithPython(zip, {{clip, bytes}});
        PrefixZipWithPython(zip, copy / "package_sound.bundle");
        const auto result = Verify(copy);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        // Verify puts the archive's name before the clip's path, whereas build names only the
        // source file. Asking for the decoder's message also shows that the replaced archive was
        // read as far as its contents.
        EXPECT_NE(result.output.find("package_sound.bundle: " + clip +
                                     ": not a WAV file the game decodes"),
                  std::string::npos)
            << result.output;
    }
}

TEST_F(BundleCommandTest, RebuildSweepsArchivesNoLongerBuilt) {
    BuildBundles(src(), out(), kSources);
    fs::remove(src() / "Assets/Icons/package_icons/star.txt");
    // The prefab has to change together with the deleted icon: if it still referred to star.txt,
    // the build would be refused for a missing reference before this test could see any sweeping.
    m_dir.Write("src/Assets/UI/package_ui/window.prefab", R"({"name": "Window"})");
    const auto result = Build(src(), out());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("removed package_icons.bundle"), std::string::npos);
    EXPECT_FALSE(fs::exists(out() / "package_icons.bundle"));
    // A leftover package_icons.bundle would be rejected here as not in the manifest, so success
    // shows that folder and manifest agree again.
    EXPECT_EQ(Verify(out()).exitCode, 0);
}

TEST_F(BundleCommandTest, HelpAndUsage) {
    const auto help = RunBundleCommand("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("build"), std::string::npos);
    EXPECT_NE(help.output.find("verify"), std::string::npos);
    // Any non-zero code will do for wrong usage; unlike the refusals above, the exact value is not
    // fixed.
    EXPECT_NE(RunBundleCommand("build only-one-arg").exitCode, 0);
}

}  // namespace
}  // namespace vesk::test
