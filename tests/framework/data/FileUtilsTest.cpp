/*
 * Exercises FileUtils against real files in the fixture's folders: copying, opening, moving,
 * loading text, atomic writes and names confined to a folder. A test typically plants files, links
 * or folders through m_root or m_shipped, makes the call, then checks both the return value and
 * what is left on disk. Failures are expected as false, null, zero or an empty optional, in
 * several cases with a message that m_console picks up. Web requests report through a callback
 * instead, so those tests collect the calls in a vector and count them.
 */
#include "framework/data/FileUtils.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "framework/platform/GlobalTools.h"
#include "framework/util/LogUtils.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

namespace {

namespace fs = std::filesystem;
using Engine::Framework::FileUtils;
using Engine::Framework::GlobalTools;
using Engine::Framework::LogUtils;
using Bytes = std::vector<std::uint8_t>;

// Tests share only helpers; the files come from each test's own body. Debug logging is opened for
// each test because many checks match message text in m_console.
class FileUtilsTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenDebugLog();
    }
    // Only forms the path and creates nothing, so a name that was never written serves as a
    // missing file.
    std::string PathOf(const std::string& name) const { return (m_root.path() / name).string(); }
};

// The result is the number of bytes copied, and a destination that is too short is refused before
// the stream is touched. With 10 bytes and a buffer of 3 the last chunk is partial, which a loop
// counting only full buffers would lose.
TEST_F(FileUtilsTest, SafeCopyIntoABuffer) {
    struct Case {
        const char* name;
        std::size_t streamLength;
        std::size_t destinationLength;
        std::size_t bufferLength;
        int expected;
        const char* logged;  // nullptr: nothing logged
    };
    const std::vector<Case> cases = {
        {"through a chunk buffer", 10, 10, 3, 10, nullptr},
        {"buffer longer than destination: one read", 10, 12, 16, 10, nullptr},
        {"no buffer: one read", 7, 7, 0, 7, nullptr},
        {"destination one byte short", 10, 9, 3, 0,
         "destination buffer smaller then source stream length! src=10, dst=9"},
    };
    for (const Case& c : cases) {
        // Without clearing, a message from an earlier case could satisfy the check of a later one.
        m_console.Clear();
        std::string content(c.streamLength, '\0');
        for (std::size_t i = 0; i < content.size(); ++i) {
            // Distinct letters, 'a' to 'j' for length 10, make a repeated, skipped or misplaced
            // chunk show up in the comparison.
            content[i] = static_cast<char>('a' + i);
        }
        std::istringstream source(content);
        Bytes destination(c.destinationLength, 0);
        Bytes buffer(c.bufferLength, 0);
        EXPECT_EQ(FileUtils::SafeCopy(&source, destination, buffer), c.expected) << c.name;
        if (c.logged != nullptr) {
            EXPECT_TRUE(m_console.Contains(c.logged)) << c.name;
            // tellg gives -1 on a failed stream, so 0 shows both that nothing was consumed and
            // that the stream is still usable.
            EXPECT_EQ(source.tellg(), 0) << c.name << ": nothing read";
        } else {
            // Only the copied part is compared, since the destination may be longer: in the second
            // case 2 of its 12 bytes lie beyond the content.
            EXPECT_EQ(std::string(destination.begin(), destination.begin() + c.expected), content)
                << c.name;
        }
    }
}

TEST_F(FileUtilsTest, SafeCopyRejectsMissingArguments) {
    Bytes destination(4);
    EXPECT_EQ(FileUtils::SafeCopy(nullptr, destination, {}), 0);
    EXPECT_TRUE(m_console.Contains("source stream is null!"));
    std::istringstream source("abc");
    // A default span has a null data pointer as well as size zero, and it is reported as a missing
    // buffer rather than as one that is too small.
    EXPECT_EQ(FileUtils::SafeCopy(&source, std::span<std::uint8_t>(), {}), 0);
    EXPECT_TRUE(m_console.Contains("destination buffer is null!"));
}

TEST_F(FileUtilsTest, OpenReadWriteAndClose) {
    EXPECT_EQ(FileUtils::SafeOpenRead(PathOf("missing.txt")), nullptr);
    // Neither a nor b exists yet, so opening for writing has to create the parent folders.
    const std::string path = PathOf("a/b/c.txt");
    std::unique_ptr<std::ostream> out = FileUtils::SafeOpenWrite(path);
    ASSERT_NE(out, nullptr);
    *out << "first";
    // Closing also resets the caller's pointer, and the text must have reached the file before the
    // path is opened again.
    FileUtils::SafeClose(out);
    EXPECT_EQ(out, nullptr);
    // The second text is shorter on purpose: without truncation the file would read "2irst".
    out = FileUtils::SafeOpenWrite(path);
    *out << "2";
    FileUtils::SafeClose(out);
    std::unique_ptr<std::istream> in = FileUtils::SafeOpenRead(path);
    ASSERT_NE(in, nullptr);
    std::string text;
    *in >> text;
    EXPECT_EQ(text, "2");  // the old content was truncated
}

TEST_F(FileUtilsTest, DeleteCopyAndMove) {
    const std::string src = m_root.Write("src.txt", "source").string();
    EXPECT_FALSE(FileUtils::SafeDelete(PathOf("none")));
    EXPECT_FALSE(FileUtils::SafeCopy(PathOf("none"), PathOf("dst")));

    // An existing destination is overwritten by a copy, not treated as an error.
    m_root.Write("dst.txt", "old");
    EXPECT_TRUE(FileUtils::SafeCopy(src, PathOf("dst.txt")));
    EXPECT_EQ(vesk::test::ReadFile(PathOf("dst.txt")), "source");

    EXPECT_TRUE(FileUtils::SafeMove(src, PathOf("moved.txt")));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(vesk::test::ReadFile(PathOf("moved.txt")), "source");
    EXPECT_TRUE(FileUtils::SafeDelete(PathOf("moved.txt")));
    EXPECT_FALSE(fs::exists(PathOf("moved.txt")));
}

TEST_F(FileUtilsTest, MoveOntoADestinationThatCannotBeDeletedLeavesTheSource) {
    const std::string src = m_root.Write("src.txt", "source").string();
    // The inner folder keeps "blocked" from being empty, because std::filesystem::remove would
    // delete an empty folder.
    fs::create_directories(PathOf("blocked/inside"));  // a folder is not deleted as a file
    EXPECT_FALSE(FileUtils::SafeMove(src, PathOf("blocked")));
    // The order inside a move matters here: the source may not be lost when the destination cannot
    // be cleared.
    EXPECT_EQ(vesk::test::ReadFile(src), "source");
}

// Each way of naming the source again as the destination: the file survives
// both a copy and a move onto itself.
TEST_F(FileUtilsTest, CopyOrMoveOntoItselfKeepsTheOnlyCopy) {
    const std::string src = m_root.Write("dir/only.txt", "precious").string();
    // Comparing normalized paths would be enough for the two dotted spellings, but the symbolic
    // link must be resolved, and the hard link is a second real name that only the identity of the
    // file on disk gives away.
    fs::create_symlink(src, PathOf("link-to-only"));
    fs::create_hard_link(src, PathOf("hard-to-only"));
    const std::string spellings[] = {src, PathOf("dir/./only.txt"), PathOf("dir/../dir/only.txt"),
                                     PathOf("link-to-only"), PathOf("hard-to-only")};
    // All rounds share one source file, so a round that damages it makes the later ones fail too.
    for (const std::string& dst : spellings) {
        EXPECT_TRUE(FileUtils::SafeCopy(src, dst)) << dst;
        EXPECT_EQ(vesk::test::ReadFile(src), "precious") << "copy onto " << dst;
        // Success here means the source stays, unlike an ordinary move. Deleting the destination
        // first, as when replacing another file, would delete the data itself.
        EXPECT_TRUE(FileUtils::SafeMove(src, dst)) << dst;
        EXPECT_EQ(vesk::test::ReadFile(src), "precious") << "move onto " << dst;
        // With the roles swapped the source is the link or the odd spelling, so the check for the
        // same file has to work in both directions.
        EXPECT_TRUE(FileUtils::SafeCopy(dst, src)) << "the other way round: " << dst;
        EXPECT_EQ(vesk::test::ReadFile(src), "precious") << "copy from " << dst;
    }
    EXPECT_TRUE(m_console.Contains("the same file"));
}

// The value is present only when something was created: the first call makes x, x/y and x/y/z and
// returns the deepest, the second finds them in place and returns an empty optional.
TEST_F(FileUtilsTest, CreateDirectoryReturnsTheLastCreatedLevel) {
    const std::string path = PathOf("x/y/z");
    const auto created = FileUtils::CreateDirectory(path);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(*created, fs::path(path));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_FALSE(FileUtils::CreateDirectory(path).has_value());
}

TEST_F(FileUtilsTest, SyncLoadTextReadsTheShippedFolder) {
    const std::string file = (fs::path(m_shipped) / "data" / "list.json").string();
    fs::create_directories(fs::path(file).parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is loaded.
    std::ofstream(file) << "[1,2]";
    // With false the name is taken relative to the shipped folder, as the logged path shows; with
    // true, further down, the full path is used as given.
    EXPECT_EQ(FileUtils::SyncLoadText("data/list.json", false), "[1,2]");
    EXPECT_TRUE(m_console.Contains("SyncLoadText filePath:" + file));
    EXPECT_TRUE(m_console.Contains("SyncLoadText is OK:[1,2]"));
    EXPECT_EQ(FileUtils::SyncLoadText(file, true), "[1,2]");

    EXPECT_FALSE(FileUtils::SyncLoadText("data/none.json", false).has_value());
    EXPECT_TRUE(m_console.Contains("SyncLoadText si Error:"));
}

// No frame is stepped in this test, so for a local file the callback must have run, exactly once,
// by the time the call returns, whichever value async has.
TEST_F(FileUtilsTest, WebRequestTextReportsTheOutcomeAfterCompletion) {
    const std::string file = (fs::path(m_shipped) / "hello.txt").string();
    std::ofstream(file) << "hello";
    for (const bool async : {true, false}) {
        std::vector<std::pair<bool, std::string>> calls;
        FileUtils::WebRequestText(
            file, [&](bool ok, std::string text) { calls.emplace_back(ok, text); }, async);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].first);
        EXPECT_EQ(calls[0].second, "hello");

        calls.clear();
        FileUtils::WebRequestText((fs::path(m_shipped) / "none.txt").string(),
                                  [&](bool ok, std::string text) { calls.emplace_back(ok, text); },
                                  async);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].first);
        // On failure the text argument carries a description of the error, so callers must look at
        // the flag before using it as content.
        EXPECT_FALSE(calls[0].second.empty());
    }
}

// A network address asked for asynchronously leaves the main thread free:
// the call returns while the server still holds the answer, and the
// callback comes in a later frame.
TEST_F(FileUtilsTest, AsyncWebRequestTextDoesNotHoldTheMainThread) {
    engine().application().SetPlaying(true);
    // The handler captures these three by reference, so they are declared before the server and
    // outlive it.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    vesk::test::LoopbackServer server;
    server.server().Get("/slow.txt", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and also a release that happens before the
        // handler starts to wait.
        released.wait(lock, [&] { return release; });
        res.set_content("late", "text/plain");
    });
    server.Start();
    std::vector<std::pair<bool, std::string>> calls;
    FileUtils::WebRequestText(
        server.base() + "/slow.txt",
        [&](bool ok, std::string text) { calls.emplace_back(ok, std::move(text)); }, true);
    // A call that waited for the answer would not get this far, because the answer is released
    // only further down on this same thread.
    EXPECT_TRUE(calls.empty()) << "returned before the answer";
    // One frame with the answer still held back must not produce a callback, not even a failed
    // one.
    Step();
    EXPECT_TRUE(calls.empty());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // Delivery depends on frames going by, so the test keeps stepping until the callback has been
    // seen.
    ASSERT_TRUE(vesk::test::StepUntil([&] { return !calls.empty(); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[0].second, "late");
}

TEST_F(FileUtilsTest, PlatformLoadFileReadsUrlsIntoMemory) {
    const std::string file = (fs::path(m_shipped) / "u.txt").string();
    std::ofstream(file) << "via url";
    std::unique_ptr<std::istream> in = FileUtils::PlatformLoadFile("file://" + file);
    ASSERT_NE(in, nullptr);
    std::ostringstream text;
    // Copying the whole stream buffer keeps the space in "via url"; reading with >> would stop
    // after "via".
    text << in->rdbuf();
    EXPECT_EQ(text.str(), "via url");
    EXPECT_EQ(FileUtils::PlatformLoadFile("file://" + file + ".none"), nullptr);
    EXPECT_TRUE(m_console.Contains("WebRequest出错:"));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeOrNotAtAll) {
    const std::string path = PathOf("deep/record.bin");
    ASSERT_TRUE(FileUtils::WriteFileAtomically(path, Bytes{1, 2, 3}));
    // The shorter second content would leave bytes 2 and 3 behind if the old file were only
    // overwritten from the start.
    ASSERT_TRUE(FileUtils::WriteFileAtomically(path, Bytes{4}));
    EXPECT_EQ(vesk::test::ReadFile(path), "\x04");
    // A target that is a folder cannot be replaced: false, and no temporary left behind.
    fs::create_directories(PathOf("deep/folder/inner"));
    EXPECT_FALSE(FileUtils::WriteFileAtomically(PathOf("deep/folder"), Bytes{9}));
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(PathOf("deep"))) {
        (void)e;
        ++entries;
    }
    // The listing is not recursive, so the two entries are record.bin and folder; a leftover
    // temporary would be a third.
    EXPECT_EQ(entries, 2u);
}

TEST_F(FileUtilsTest, RelativeNamesFromOutsideStayInsideTheirFolder) {
    const std::string folder = (m_root.path() / "data").string();
    std::filesystem::create_directories(folder + "/sub");
    std::filesystem::create_directories(m_root.path() / "elsewhere");
    // By its text out/a.txt lies inside the folder, but the link leads elsewhere, so the links on
    // disk have to be followed to refuse it.
    std::filesystem::create_directory_symlink(m_root.path() / "elsewhere", folder + "/out");
    struct Case {
        const char* name;
        bool inside;
    };
    // Names need not exist to be accepted, as new/deeper/a.txt shows. Backslashes and drive
    // letters are judged as path syntax even on a system where they are ordinary characters, and
    // the folder itself, named "." or "", does not count as inside.
    const Case cases[] = {
        {"a.txt", true},           {"sub/a.txt", true},
        {"sub/./a.txt", true},     {"new/deeper/a.txt", true},
        {"../a.txt", false},       {"sub/../../a.txt", false},
        {"sub\\..\\..\\a", false}, {"/etc/passwd", false},
        {"C:/x", false},           {"", false},
        {"out/a.txt", false},      {".", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileUtils::ResolveInside(folder, c.name).has_value(), c.inside) << c.name;
    }
    EXPECT_EQ(*FileUtils::ResolveInside(folder, "sub/a.txt"),
              std::filesystem::path(folder) / "sub/a.txt");
}

// A size is returned only for a regular file reached through real folders; a link anywhere in the
// name, as the last part or on the way, gives an empty optional.
TEST_F(FileUtilsTest, OnlyRegularFilesReachedWithoutALinkArePlainFiles) {
    const fs::path folder = m_root.path() / "data";
    fs::create_directories(folder / "sub/dir");
    std::ofstream(folder / "sub/a.txt") << "abc";
    // This file really exists, so "../outside.txt" is refused for leaving the folder and not for
    // being missing.
    std::ofstream(m_root.path() / "outside.txt") << "outside";
    fs::create_symlink(folder / "sub/a.txt", folder / "link.txt");
    fs::create_directory_symlink(folder / "sub", folder / "linked");
    const struct {
        const char* name;
        std::optional<std::uint64_t> size;
    } cases[] = {
        {"sub/a.txt", 3},
        {"sub/dir", std::nullopt},
        {"sub/none", std::nullopt},
        {"link.txt", std::nullopt},
        {"linked/a.txt", std::nullopt},
        {"../outside.txt", std::nullopt},
        {"", std::nullopt},
        {"/etc/hostname", std::nullopt},
    };
    // One probe answers for all names in turn, and the static function must agree with it for each
    // of them.
    Engine::Framework::FolderProbe probe(folder.string());
    for (const auto& c : cases) {
        EXPECT_EQ(probe.PlainFileSize(c.name), c.size) << c.name;
        EXPECT_EQ(FileUtils::PlainFileSize(folder.string(), c.name), c.size) << c.name;
    }
    EXPECT_FALSE(Engine::Framework::FolderProbe((m_root.path() / "none").string()).opened());
}

TEST_F(FileUtilsTest, MoveIntoReplacesWhatIsInTheWayWithoutFollowingIt) {
    const fs::path folder = m_root.path() / "data";
    const fs::path outside = m_root.path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(folder);
    fs::create_directory_symlink(outside, folder / "a");  // a link where a folder belongs
    std::ofstream(folder / "b") << "a file where a folder belongs";
    fs::create_directories(folder / "c/x.txt/inner");  // a folder where a file belongs
    // Collects the folders whose entries were changed, adding up over the calls.
    std::set<fs::path> changed;
    for (const char* name : {"a/x.txt", "b/x.txt", "c/x.txt"}) {
        const fs::path source = m_root.path() / "source.txt";
        // A successful move consumes the source, so it is written anew each round with the target
        // name as its content.
        std::ofstream(source) << name;
        ASSERT_TRUE(FileUtils::MoveInto(source, folder.string(), name, changed).ok()) << name;
        // symlink_status does not follow a link at the end of the path, so a link to a regular
        // file would not pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
        EXPECT_FALSE(fs::exists(source));
    }
    // Had the link at "a" been followed, x.txt would have landed here.
    EXPECT_TRUE(fs::is_empty(outside));
    // Replacing the link changes the data folder's own entries, and placing x.txt changes those of
    // "a", so both are recorded.
    EXPECT_TRUE(changed.contains(folder));
    EXPECT_TRUE(changed.contains(folder / "a"));
    EXPECT_FALSE(
        FileUtils::MoveInto(m_root.path() / "source.txt", folder.string(), "../x", changed).ok());
}

}  // namespace
