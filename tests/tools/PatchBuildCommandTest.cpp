// `vesk patch build` as a studio runs it, its archive read back by Python's
// zipfile and its digest by md5sum.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using vesk::test::CommandResult;
using vesk::test::ReadFile;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

// The old and new trees differ in one edited file and one added bundle, whose name holds a space.
// Everything else that counts is equal, so a correct patch carries data/changed.txt, the new
// dialog bundle and its own list. Tests call Build for a run that must succeed and VeskWithStderr
// for one whose messages matter.
class PatchBuildCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("old/data/same.txt", "unchanged\n");
        m_dir.Write("old/data/changed.txt", "before\n");
        m_dir.Write("old/assets/ui/window.bundle", std::string(5000, 'w'));
        // This list is the fallback for --prev-list, so its entry does reach a patch when that
        // option is absent, in spite of its text. The entry in new/patchfiles.txt must not appear
        // in one.
        m_dir.Write("old/patchfiles.txt", "ignored|9.9.9\n");
        m_dir.Write("new/data/same.txt", "unchanged\n");
        m_dir.Write("new/data/changed.txt", "after\n");
        m_dir.Write("new/assets/ui/window.bundle", std::string(5000, 'w'));
        m_dir.Write("new/assets/ui/new dialog.bundle", std::string(70000, 'd'));
        m_dir.Write("new/patchfiles.txt", "ignored too|9.9.9\n");
    }
    // env is put before the program as shell assignments, so it holds for that one command. Error
    // output is not captured here, which lets a test compare the printed record exactly.
    CommandResult Vesk(const std::string& args, const std::string& env = {}) const {
        return RunCommand("cd " + ShellQuote(m_dir.str()) + " && " + env + " " +
                          ShellQuote(vesk::test::VeskToolPath()) + " " + args);
    }
    CommandResult VeskWithStderr(const std::string& args) const {
        return RunCommand("cd " + ShellQuote(m_dir.str()) + " && " +
                              ShellQuote(vesk::test::VeskToolPath()) + " " + args,
                          true);
    }
    // extra is appended as it stands and may hold several options. Building the same version with
    // other content needs another out folder, since a published archive is not replaced.
    std::string Build(const std::string& version, const std::string& extra = {},
                      const std::string& out = "out") const {
        const CommandResult run =
            Vesk("patch build --version " + version + " --from old --to new --out " + out +
                 " --base-url https://cdn.example/patches/ " + extra);
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
    // Python's own reading of the archive: {name: text} in archive order.
    Json ReadWithPython(const std::string& archive) const {
        // testzip checks the CRC of every entry and returns None if all match; otherwise the
        // assert ends Python with a non-zero code. Pairs in a list keep the archive order and
        // would show a duplicate name, which an object would hide.
        const std::string script =
            "import json, sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "print(json.dumps([[i.filename, z.read(i).decode()] for i in z.infolist()]))\n";
        const CommandResult run = RunCommand("python3 -c " + ShellQuote(script) + " " +
                                             ShellQuote((m_dir.path() / archive).string()));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Json::parse(run.output);
    }
    vesk::test::TempDir m_dir;
};

TEST_F(PatchBuildCommandTest, PacksTheChangedFilesAndTheCumulativeListAndPrintsTheRecord) {
    // data/changed.txt is in both the list and this patch, so its version moves from 1.0.1 to
    // 1.0.2. data/old.txt is only in the list and keeps 1.0.1. Because --prev-list is given, the
    // entry in old/patchfiles.txt stays out.
    m_dir.Write("prev.txt", "data/old.txt|1.0.1\ndata/changed.txt|1.0.1\n");
    const std::string printed = Build("1.0.2", "--prev-list prev.txt");

    const std::string md5 =
        RunCommand("md5sum " + ShellQuote((m_dir.path() / "out/1.0.2.zip").string()))
            .output.substr(0, 32);
    const std::string size = std::to_string(fs::file_size(m_dir.path() / "out/1.0.2.zip"));
    // The text is compared and not the parsed JSON, so member order, the capacity as a string and
    // the closing newline are all fixed. The base URL ends in a slash, which must not be doubled.
    EXPECT_EQ(printed, R"({"capacity":")" + size +
                           R"(","cdnurl":"https://cdn.example/patches/1.0.2.zip",)"
                           R"("clientversion":"1.0.2","md5":")" +
                           md5 + "\"}\n");

    const Json entries = ReadWithPython("out/1.0.2.zip");
    // The unchanged files are absent and the entries stand in path order. Inside the raw literal
    // \n is two characters, which the JSON parser turns into a newline.
    EXPECT_EQ(entries, Json::parse(R"([
        ["assets/ui/new dialog.bundle", ")" +
                                   std::string(70000, 'd') + R"("],
        ["data/changed.txt", "after\n"],
        ["patchfiles.txt",
         "assets/ui/new dialog.bundle|1.0.2\ndata/changed.txt|1.0.2\ndata/old.txt|1.0.1\n"]
    ])"));
}

TEST_F(PatchBuildCommandTest, WithoutAPreviousListTheOneInTheOldFolderCountsAndNoneIsEmpty) {
    Build("1.0.1");
    // back() is patchfiles.txt, the last entry in the archive, and at(1) is its text.
    EXPECT_EQ(ReadWithPython("out/1.0.1.zip").back().at(1),
              "assets/ui/new dialog.bundle|1.0.1\ndata/changed.txt|1.0.1\nignored|9.9.9\n");
    fs::remove(m_dir.path() / "old/patchfiles.txt");
    // A second output folder is needed: out already holds 1.0.1.zip with a different list, and the
    // tool refuses to replace a published archive.
    Build("1.0.1", {}, "out2");
    EXPECT_EQ(ReadWithPython("out2/1.0.1.zip").back().at(1),
              "assets/ui/new dialog.bundle|1.0.1\ndata/changed.txt|1.0.1\n");
}

TEST_F(PatchBuildCommandTest, TheSameInputGivesTheSameBytesWhateverTheClockOrTimeZone) {
    Build("1.2.3", "", "first");
    // New file times and another time zone: nothing of either may enter the archive.
    for (const char* file : {"new/data/changed.txt", "new/assets/ui/new dialog.bundle"}) {
        // Fifty hours changes the date as well as the time of day, so a copied file time would
        // show up in the bytes.
        fs::last_write_time(m_dir.path() / file,
                            fs::last_write_time(m_dir.path() / file) - std::chrono::hours(50));
    }
    // ZIP times are local times without a zone, so a zone 14 hours ahead of UTC would alter a time
    // taken from the clock or the files. The base URL has no closing slash this time and must
    // still give the same address.
    const CommandResult again = Vesk(
        "patch build --version 1.2.3 --from old --to new --out second "
        "--base-url https://cdn.example/patches",
        "TZ=Pacific/Kiritimati");
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_EQ(ReadFile(m_dir.path() / "first/1.2.3.zip"),
              ReadFile(m_dir.path() / "second/1.2.3.zip"));
    EXPECT_NE(again.output.find(R"("cdnurl":"https://cdn.example/patches/1.2.3.zip")"),
              std::string::npos);
}

TEST_F(PatchBuildCommandTest, TheRecordKeepsItsPatchesInAscendingVersionOrder) {
    m_dir.Write(
        "record.json",
        R"({"state":1,"product":{"name":"dev","url":"https://127.0.0.1:6002/api/v1/"},)"
        R"("patchlist":[{"capacity":"1","cdnurl":"x","clientversion":"1.0.9","md5":"aa"}]})");
    // The versions are built out of order and include 1.0.10, which sorts before 1.0.2 as text but
    // after 1.0.9 as numbers. Different content gives each archive its own digest.
    for (const char* version : {"1.0.10", "1.0.2", "2.0.0"}) {
        m_dir.Write("new/data/changed.txt", std::string("content of ") + version);
        Build(version, "--record record.json");
    }
    // The same bytes again under a published name are fine; other bytes never
    // replace a published archive, and the record keeps the first.
    m_dir.Write("new/data/changed.txt", "content of 1.0.2");
    Build("1.0.2", "--record record.json");
    const std::string published = ReadFile(m_dir.path() / "out/1.0.2.zip");
    m_dir.Write("new/data/changed.txt", "other content of 1.0.2");
    const CommandResult again = VeskWithStderr(
        "patch build --version 1.0.2 --from old --to new --out out --base-url "
        "https://cdn.example/patches/ --record record.json");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("out/1.0.2.zip is published already with other bytes"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(ReadFile(m_dir.path() / "out/1.0.2.zip"), published);
    // The published records are check_version, check_version_gray and repair.json. A default
    // directory iterator is the end, so the distance counts the entries: 3 + 3 = 6.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path() / "out"), {}), 6)
        << "three archives and the three published records, no scratch file";
    const Json record = Json::parse(ReadFile(m_dir.path() / "record.json"));
    EXPECT_EQ(record.at("product").at("name"), "dev");
    std::vector<std::string> versions;
    for (const Json& patch : record.at("patchlist")) {
        versions.push_back(patch.at("clientversion"));
    }
    // 1.0.2 was built three times, the last one refused, yet is listed once; the 1.0.9 that stood
    // in the record before any build is kept.
    EXPECT_EQ(versions, (std::vector<std::string>{"1.0.2", "1.0.9", "1.0.10", "2.0.0"}));
    const std::string md5 =
        RunCommand("md5sum " + ShellQuote((m_dir.path() / "out/1.0.2.zip").string()))
            .output.substr(0, 32);
    EXPECT_EQ(record.at("patchlist").at(0).at("md5"), md5);

    // A missing record file is created.
    Build("1.0.1", "--record fresh.json");
    const Json fresh = Json::parse(ReadFile(m_dir.path() / "fresh.json"));
    EXPECT_EQ(fresh.at("state"), 1);
    ASSERT_EQ(fresh.at("patchlist").size(), 1u);
    EXPECT_EQ(fresh.at("patchlist").at(0).at("clientversion"), "1.0.1");
}

TEST_F(PatchBuildCommandTest, RefusesWhatWouldMakeABrokenPatch) {
    m_dir.Write("bad-list.txt", "data/x.txt|1.0.1\n../escape.txt|1.0.1\n");
    m_dir.Write("bad-record.json", "[1,2]");
    // A parser that recurses once per bracket could exhaust the stack on 100000 levels, so the
    // tool must stop at its limit of 128.
    m_dir.Write("deep-record.json", std::string(100000, '[') + std::string(100000, ']'));
    m_dir.Write("bad-patch-record.json", R"({"patchlist":[{"clientversion":"one"}]})");
    // "Café" in Latin-1, as an editor set to it would save the record.
    m_dir.Write("latin1-record.json", "{\"state\":1,\"product\":{\"name\":\"Caf\xe9\"}}");
    const std::string common = " --out out --base-url https://cdn.example/p";
    // Code 1 means that the content of a folder, list or record was refused, code 2 that an
    // argument was: a malformed version, a folder that does not exist or a missing option. In the
    // Latin-1 record 33 bytes come before the E9 byte, so the reported position counts from 0.
    const struct {
        const char* name;
        std::string args;
        std::function<void(const vesk::test::TempDir&)> prepare;
        int exitCode;
        const char* message;
    } cases[] = {
        {"a removed file", "--version 1.0.1 --from old --to new",
         [](const auto& d) { fs::remove(d.path() / "new/data/same.txt"); }, 1,
         "data/same.txt is in old but not in new; a patch cannot remove a file"},
        {"a link in the new folder", "--version 1.0.1 --from old --to new",
         [](const auto& d) { fs::create_symlink("/etc/passwd", d.path() / "new/data/passwd"); }, 1,
         "is a link"},
        {"a file name the list cannot hold", "--version 1.0.1 --from old --to new",
         [](const auto& d) { d.Write("new/data/a|b.txt", "x"); }, 1,
         "cannot be listed in the patch file list"},
        {"a bad previous list", "--version 1.0.1 --from old --to new --prev-list bad-list.txt",
         nullptr, 1, "bad-list.txt: entry 2 is not \"relative/path|X.Y.Z\""},
        {"a record that is no object",
         "--version 1.0.1 --from old --to new --record bad-record.json", nullptr, 1,
         "bad-record.json is not a JSON object"},
        {"a record nested too deep",
         "--version 1.0.1 --from old --to new --record deep-record.json", nullptr, 1,
         "deep-record.json is not JSON: nested deeper than 128 levels"},
        {"a record with bytes that are not UTF-8",
         "--version 1.0.1 --from old --to new --record latin1-record.json", nullptr, 1,
         "latin1-record.json is not UTF-8 text (byte 33)"},
        {"a gray record that is not UTF-8",
         "--version 1.0.1 --from old --to new --record fresh.json --gray-record "
         "latin1-record.json",
         nullptr, 1, "latin1-record.json is not UTF-8 text (byte 33)"},
        {"a record patch without a version",
         "--version 1.0.1 --from old --to new --record bad-patch-record.json", nullptr, 1,
         "a patch without a valid \"clientversion\""},
        {"leading zeros", "--version 1.01.0 --from old --to new", nullptr, 2,
         "\"1.01.0\" is not a version X.Y.Z"},
        {"a sign", "--version 1.-1.0 --from old --to new", nullptr, 2, "is not a version X.Y.Z"},
        {"two parts", "--version 1.0 --from old --to new", nullptr, 2, "is not a version X.Y.Z"},
        {"a missing folder", "--version 1.0.1 --from old --to nowhere", nullptr, 2, "nowhere"},
        {"no --from", "--version 1.0.1 --to new", nullptr, 2, "--from"},
        {"a gray record without a record",
         "--version 1.0.1 --from old --to new --gray-record "
         "bad-record.json",
         nullptr, 2, "--gray-record requires --record"},
    };
    for (const auto& c : cases) {
        // SetUp is called again to restore the trees that the end of the loop removes. It only
        // writes files, so without that removal an added link or odd file name would stay and
        // cause the refusal in later cases.
        SetUp();
        if (c.prepare) {
            c.prepare(m_dir);
        }
        const CommandResult run = VeskWithStderr("patch build " + c.args + common);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
        EXPECT_FALSE(fs::exists(m_dir.path() / "out/1.0.1.zip")) << c.name;
        std::error_code ec;
        fs::remove_all(m_dir.path() / "old", ec);
        fs::remove_all(m_dir.path() / "new", ec);
    }
    // The records were left as they were, and nothing was published.
    EXPECT_EQ(ReadFile(m_dir.path() / "bad-record.json"), "[1,2]");
    // fresh.json is the --record of the gray case; a refused gray record must keep it from being
    // created.
    EXPECT_FALSE(fs::exists(m_dir.path() / "fresh.json"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "out/check_version"));
}

// What static hosting serves, decoded by Python's own zlib and Base64.
class PatchPublishTest : public PatchBuildCommandTest {
protected:
    // A reply is Base64 text around zlib data around JSON. Its bBuff member is a string that
    // itself holds JSON, so callers parse twice. If Python fails, a null value comes back, and
    // at() on it throws and fails the test.
    Json DecodedReply(const std::string& file) const {
        const CommandResult run = RunCommand(
            "python3 -c 'import base64, sys, zlib; "
            "print(zlib.decompress(base64.b64decode(open(sys.argv[1]).read())).decode())' " +
            ShellQuote((m_dir.path() / "out" / file).string()));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.exitCode == 0 ? Json::parse(run.output) : Json();
    }
    static std::vector<std::string> Versions(const Json& record) {
        std::vector<std::string> versions;
        for (const Json& patch : record.at("patchlist")) {
            versions.push_back(patch.at("clientversion"));
        }
        return versions;
    }
};

TEST_F(PatchPublishTest, BuildWritesTheExactRepliesAndTheRepairRecordBesideTheArchives) {
    Build("1.0.1", "--record record.json");
    m_dir.Write("new/data/changed.txt", "after again\n");
    Build("1.0.2", "--record record.json");
    const Json record = Json::parse(ReadFile(m_dir.path() / "record.json"));
    for (const char* reply : {"check_version", "check_version_gray"}) {
        const Json decoded = DecodedReply(reply);
        EXPECT_EQ(decoded.at("code"), 0) << reply;
        EXPECT_EQ(Json::parse(decoded.at("bBuff").get<std::string>()), record) << reply;
    }
    const Json repair = Json::parse(ReadFile(m_dir.path() / "out/repair.json"));
    EXPECT_EQ(repair.at("state"), 1);
    EXPECT_EQ(repair.at("patchlist"), record.at("patchlist"));

    // A gray release: the gray reply names a newer patch, the main one does
    // not; the repair record can repair files of either.
    m_dir.Write("new/data/changed.txt", "gray\n");
    // The copy starts with 1.0.1 and 1.0.2, and the build adds 1.0.3 to it alone. As gray.json is
    // also given as --record there, the main reply names 1.0.3 until the publish below rewrites it
    // from record.json.
    fs::copy_file(m_dir.path() / "record.json", m_dir.path() / "gray.json");
    Build("1.0.3", "--record gray.json --gray-record gray.json");
    EXPECT_EQ(Versions(Json::parse(DecodedReply("check_version").at("bBuff").get<std::string>())),
              (std::vector<std::string>{"1.0.1", "1.0.2", "1.0.3"}));
    const CommandResult publish = VeskWithStderr(
        "patch publish out --record record.json "
        "--gray-record gray.json");
    ASSERT_EQ(publish.exitCode, 0) << publish.output;
    EXPECT_EQ(Versions(Json::parse(DecodedReply("check_version").at("bBuff").get<std::string>())),
              (std::vector<std::string>{"1.0.1", "1.0.2"}));
    EXPECT_EQ(
        Versions(Json::parse(DecodedReply("check_version_gray").at("bBuff").get<std::string>())),
        (std::vector<std::string>{"1.0.1", "1.0.2", "1.0.3"}));
    // 1.0.3 is only in the gray record, and repair.json must list it all the same.
    EXPECT_EQ(Versions(Json::parse(ReadFile(m_dir.path() / "out/repair.json"))),
              (std::vector<std::string>{"1.0.1", "1.0.2", "1.0.3"}));
}

TEST_F(PatchPublishTest, RefusesRepliesThatWouldLeadLaunchersToBytesTheyRefuse) {
    Build("1.0.1", "--record record.json");
    const std::string reply = ReadFile(m_dir.path() / "out/check_version");
    Json record = Json::parse(ReadFile(m_dir.path() / "record.json"));
    // patch refers into record, so setting its clientversion further down changes record itself.
    // That must stay after the loop and the gray copy, which both start from the correct values.
    Json& patch = record.at("patchlist").at(0);
    const struct {
        const char* name;
        const char* member;
        const char* value;
        const char* message;
    } cases[] = {
        {"another size", "capacity", "1", "out/1.0.1.zip does not match its patch record"},
        {"another digest", "md5", "00000000000000000000000000000000", "does not match"},
    };
    for (const auto& c : cases) {
        Json changed = record;
        changed.at("patchlist").at(0)[c.member] = c.value;
        m_dir.Write("changed.json", changed.dump());
        const CommandResult run = VeskWithStderr("patch publish out --record changed.json");
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    }
    // Both records name 1.0.1 and the archive matches both; only cdnurl differs, and that alone
    // must stop the publish.
    Json gray = record;
    gray.at("patchlist").at(0)["cdnurl"] = "https://elsewhere.example/1.0.1.zip";
    m_dir.Write("gray.json", gray.dump());
    const CommandResult conflict =
        VeskWithStderr("patch publish out --record record.json --gray-record gray.json");
    EXPECT_EQ(conflict.exitCode, 1);
    EXPECT_NE(conflict.output.find("name version 1.0.1 with different patches"), std::string::npos)
        << conflict.output;
    EXPECT_EQ(ReadFile(m_dir.path() / "out/check_version"), reply);

    // An archive hosted elsewhere is taken on trust, with a warning.
    patch["clientversion"] = "1.0.9";
    // The archive is looked up by version and not by cdnurl, which still ends in 1.0.1.zip: out
    // has no 1.0.9.zip, so size and digest cannot be compared and a warning takes the place of a
    // refusal.
    m_dir.Write("elsewhere.json", record.dump());
    const CommandResult elsewhere = VeskWithStderr("patch publish out --record elsewhere.json");
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.output;
    EXPECT_NE(elsewhere.output.find("1.0.9.zip is not in out"), std::string::npos)
        << elsewhere.output;
}

}  // namespace
