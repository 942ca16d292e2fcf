// Real transfers from a loopback server through the manager and its workers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/DownloadTestServer.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;
using namespace Engine::Framework::Net;
using namespace std::chrono_literals;

class DownloadThreaded : public DownloadFixture {
protected:
    // Serves `content` at /name and queues it as a Normal file.
    std::string Serve(const std::string& name, const std::string& content) {
        m_server.AddFile("/" + name, content);
        return m_server.Url("/" + name);
    }
    bool Add(const std::string& name, std::optional<std::string> md5, int retries = 1) {
        return m_manager->AddNormalFile(m_server.Url("/" + name), Target(name), std::move(md5),
                                        1000, retries);
    }
    // A part kept by an earlier attempt at the file now served under name,
    // with the validator that attempt kept beside it.
    void WriteTemp(const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(Target(name)).parent_path());
        std::ofstream(TempOf(name), std::ios::binary) << bytes;
        std::ofstream(TempOf(name) + ".validator", std::ios::binary) << m_server.ETagOf("/" + name);
    }

    DownloadTestServer m_server;
};

TEST_F(DownloadThreaded, DownloadsVerifiesAndSendsTheRequestHeaders) {
    const std::string content = MakeContent(300'000);
    Serve("a.zip", content);
    ASSERT_TRUE(Add("a.zip", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("a.zip")) == content);
    EXPECT_FALSE(fs::exists(TempOf("a.zip")));
    EXPECT_TRUE(m_manager->IsFileLoaded(m_server.Url("/a.zip")));

    const auto requests = m_server.Requests("/a.zip");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].range, "");  // no range from offset 0
    EXPECT_EQ(requests[0].accept, "Get");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    ASSERT_FALSE(requests[0].noCache.empty());
    const long long t = std::stoll(requests[0].noCache);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 2147483646);
    EXPECT_EQ(requests[0].version, "HTTP/1.1");  // HTTP/1.0 is only for https
    EXPECT_TRUE(m_console.Contains("-----------------------------1000"));
}

TEST_F(DownloadThreaded, ResumesFromTheLastKeptByteAndVerifiesTheWholeFile) {
    const std::string content = MakeContent(5000, 7);
    Serve("r.bin", content);
    WriteTemp("r.bin", content.substr(0, 1000));
    SetFileAge(TempOf("r.bin"), 1h);
    ASSERT_TRUE(Add("r.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("r.bin")) == content);
    ASSERT_EQ(m_server.Requests("/r.bin").size(), 1u);
    EXPECT_EQ(m_server.Requests("/r.bin")[0].range, "bytes=999-");
}

// The kept prefix is cut to L - 1 bytes before the transfer, so a stray last
// byte cannot survive: a wrong last byte is rewritten by the server's.
TEST_F(DownloadThreaded, ResumeRewritesTheLastKeptByte) {
    const std::string content = MakeContent(4000, 8);
    Serve("b.bin", content);
    std::string kept = content.substr(0, 2000);
    kept.back() = static_cast<char>(kept.back() ^ 0xff);
    WriteTemp("b.bin", kept);
    ASSERT_TRUE(Add("b.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("b.bin")) == content);
}

struct FreshStartCase {
    const char* name;
    std::size_t keptBytes;
    std::chrono::seconds age;
};

class DownloadFreshStartThreaded : public DownloadThreaded,
                                   public ::testing::WithParamInterface<FreshStartCase> {};

TEST_P(DownloadFreshStartThreaded, StartsFromZeroWithoutARangeHeader) {
    const std::string content = MakeContent(3000, 9);
    Serve("f.bin", content);
    WriteTemp("f.bin", std::string(GetParam().keptBytes, 'x'));
    SetFileAge(TempOf("f.bin"), GetParam().age);
    ASSERT_TRUE(Add("f.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("f.bin")) == content);
    ASSERT_EQ(m_server.Requests("/f.bin").size(), 1u);
    EXPECT_EQ(m_server.Requests("/f.bin")[0].range, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFreshStartThreaded,
                         ::testing::Values(FreshStartCase{"ExpiredTwoDaysAgo", 1000, 48h},
                                           FreshStartCase{"OneByteTempFile", 1, 1min},
                                           FreshStartCase{"EmptyTempFile", 0, 1min}),
                         [](const auto& info) { return std::string(info.param.name); });

// A kept part of an older version of the file: without a digest its tail
// would be spliced onto the old bytes and called a success.
TEST_F(DownloadThreaded, ResumeOntoAChangedFileStartsOver) {
    const std::string older = MakeContent(5000, 30);
    const std::string newer = MakeContent(5000, 31);
    Serve("c.bin", older);
    WriteTemp("c.bin", older.substr(0, 2000));  // with the validator of the older version
    const std::string olderTag = m_server.ETagOf("/c.bin");
    Serve("c.bin", newer);
    ASSERT_TRUE(Add("c.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("c.bin")) == newer);
    const auto requests = m_server.Requests("/c.bin");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].range, "bytes=1999-");
    EXPECT_EQ(requests[0].ifRange, olderTag);
    EXPECT_FALSE(fs::exists(TempOf("c.bin") + ".validator")) << "gone with the temporary file";
}

TEST_F(DownloadThreaded, KeptPartWithoutAValidatorIsNotResumed) {
    const std::string content = MakeContent(5000, 32);
    Serve("v.bin", content);
    fs::create_directories(fs::path(Target("v.bin")).parent_path());
    std::ofstream(TempOf("v.bin"), std::ios::binary) << std::string(2000, 'o');  // whose bytes?
    ASSERT_TRUE(Add("v.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_TRUE(ReadFile(Target("v.bin")) == content);
    EXPECT_EQ(m_server.Requests("/v.bin")[0].range, "");
}

TEST_F(DownloadThreaded, ServerWithoutValidatorsIsNeverResumedOnto) {
    const std::string content = MakeContent(100'000, 33);
    Serve("w.bin", content);
    m_server.SetBehaviour("/w.bin", {.dropAfter = 40'000, .noValidator = true});
    ASSERT_TRUE(Add("w.bin", std::nullopt, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::StreamError);
    EXPECT_EQ(fs::file_size(TempOf("w.bin")), 40'000u);

    m_server.SetBehaviour("/w.bin", {.noValidator = true});
    m_manager->Clear();
    ASSERT_TRUE(Add("w.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(2));
    EXPECT_EQ(m_finished[1].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("w.bin")) == content);
    EXPECT_EQ(m_server.Requests("/w.bin").back().range, "") << "nothing vouches for the kept part";
}

// A link planted at the temporary name must not make the download write
// through it, nor be moved into place.
TEST_F(DownloadThreaded, PlantedLinkAtTheTemporaryNameIsNeverFollowed) {
    const std::string content = MakeContent(4000, 34);
    Serve("k.bin", content);
    const fs::path victim = m_root.path() / "victim.txt";
    m_root.Write("victim.txt", "precious");
    fs::create_directories(fs::path(Target("k.bin")).parent_path());
    fs::create_symlink(victim, TempOf("k.bin"));
    fs::create_symlink(victim, TempOf("k.bin") + ".validator");
    ASSERT_TRUE(Add("k.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(Target("k.bin")));
    EXPECT_TRUE(ReadFile(Target("k.bin")) == content);
}

// A file put at the temporary name while the body arrives is never the one
// renamed onto the target: only the file the transfer wrote may land there.
TEST_F(DownloadThreaded, TemporaryReplacedDuringTheTransferIsNotMovedIntoPlace) {
    const std::string content = MakeContent(100'000, 35);
    Serve("m.bin", content);
    m_server.SetBehaviour("/m.bin", {.bytesPerSecond = 40'000});  // 2.5 s for the body
    ASSERT_TRUE(Add("m.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return WrittenSize("m.bin") > 0; }));
    m_root.Write("planted.bin", "planted");
    fs::rename(m_root.path() / "planted.bin", TempOf("m.bin"));
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::MoveFileError);
    EXPECT_FALSE(fs::exists(Target("m.bin")));
}

TEST_F(DownloadThreaded, ResumeIsOffWhenDisabled) {
    const std::string content = MakeContent(3000, 10);
    Serve("n.bin", content);
    // Longer than the file: a start that failed to empty it would leave a tail.
    WriteTemp("n.bin", std::string(5000, 'x'));
    m_manager->UseDownloadResume = false;
    ASSERT_TRUE(Add("n.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_TRUE(ReadFile(Target("n.bin")) == content);
    EXPECT_EQ(m_server.Requests("/n.bin")[0].range, "");
}

struct DigestCase {
    const char* name;
    std::optional<std::string> md5;  // "%" stands for the right digest
    E_AsyncFileResult expected;
};

class DownloadDigestThreaded : public DownloadThreaded,
                               public ::testing::WithParamInterface<DigestCase> {};

TEST_P(DownloadDigestThreaded, ComparesTheDigestExactly) {
    const std::string content = MakeContent(20'000, 11);
    Serve("d.bin", content);
    std::optional<std::string> md5 = GetParam().md5;
    if (md5 == "%") {
        md5 = Md5Hex(content);
    } else if (md5 == "%upper") {
        md5 = Md5Hex(content);
        for (auto& c : *md5) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    ASSERT_TRUE(Add("d.bin", md5));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, GetParam().expected);
    EXPECT_EQ(fs::exists(Target("d.bin")), GetParam().expected == E_AsyncFileResult::Success);
    EXPECT_FALSE(fs::exists(TempOf("d.bin")));  // moved, or deleted after a mismatch
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadDigestThreaded,
    ::testing::Values(DigestCase{"Right", std::string("%"), E_AsyncFileResult::Success},
                      DigestCase{"Absent", std::nullopt, E_AsyncFileResult::Success},
                      DigestCase{"UpperCase", std::string("%upper"), E_AsyncFileResult::MD5Error},
                      DigestCase{"Empty", std::string(""), E_AsyncFileResult::MD5Error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadThreaded, WrongDigestReportsBothDigests) {
    const std::string content = MakeContent(2000, 12);
    Serve("w.bin", content);
    const std::string wrong(32, '0');
    ASSERT_TRUE(Add("w.bin", wrong));
    m_manager->IsDebugMode = true;
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::MD5Error);
    EXPECT_TRUE(
        m_console.Contains("md5 not Equal fileMD5=" + Md5Hex(content) + " requireMD5=" + wrong));
    EXPECT_FALSE(fs::exists(TempOf("w.bin")));
}

TEST_F(DownloadThreaded, CorruptBytesFailTheDigest) {
    const std::string content = MakeContent(50'000, 13);
    Serve("c.bin", content);
    m_server.SetBehaviour("/c.bin", {.corrupt = true});
    ASSERT_TRUE(Add("c.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::MD5Error);
    EXPECT_FALSE(fs::exists(Target("c.bin")));
}

// Without a digest to catch it, a whole-file answer appended at the resume
// offset would install a corrupted file: it is written from the start instead.
TEST_F(DownloadThreaded, WholeFileAnswerToARangeRequestRewritesFromZero) {
    const std::string content = MakeContent(6000, 14);
    Serve("g.bin", content);
    m_server.SetBehaviour("/g.bin", {.ignoreRange = true});
    WriteTemp("g.bin", content.substr(0, 3000));
    ASSERT_TRUE(Add("g.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_EQ(m_server.Requests("/g.bin")[0].range, "bytes=2999-");
    EXPECT_TRUE(ReadFile(Target("g.bin")) == content);
}

TEST_F(DownloadThreaded, WholeFileAnswerWithDigestRestartsTheDigest) {
    const std::string content = MakeContent(6000, 15);
    Serve("h.bin", content);
    m_server.SetBehaviour("/h.bin", {.ignoreRange = true, .reportedRangeStart = 0});
    WriteTemp("h.bin", content.substr(0, 3000));
    ASSERT_TRUE(Add("h.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("h.bin")) == content);
}

TEST_F(DownloadThreaded, PartialAnswerFromTheWrongByteIsAResponseErrorAndDiscardsTheTempFile) {
    const std::string content = MakeContent(6000, 16);
    Serve("p.bin", content);
    m_server.SetBehaviour("/p.bin", {.reportedRangeStart = 100});
    WriteTemp("p.bin", content.substr(0, 3000));
    ASSERT_TRUE(Add("p.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    EXPECT_FALSE(fs::exists(TempOf("p.bin")));
    EXPECT_FALSE(fs::exists(Target("p.bin")));
}

TEST_F(DownloadThreaded, TempFileLongerThanTheRemoteFileStartsAgainFromZero) {
    const std::string content = MakeContent(2000, 17);
    Serve("l.bin", content);
    WriteTemp("l.bin", MakeContent(5000, 18));
    ASSERT_TRUE(Add("l.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("l.bin")) == content);
    const auto requests = m_server.Requests("/l.bin");
    ASSERT_EQ(requests.size(), 2u);  // 416, then the whole file within the same attempt
    EXPECT_EQ(requests[0].range, "bytes=4999-");
    EXPECT_EQ(requests[1].range, "");
}

// Without a digest a short body would be installed and called a success.
TEST_F(DownloadThreaded, BodyEndingEarlyIsAStreamErrorThatKeepsTheTempFileForAResume) {
    const std::string content = MakeContent(100'000, 19);
    Serve("s.bin", content);
    m_server.SetBehaviour("/s.bin", {.dropAfter = 40'000});
    ASSERT_TRUE(Add("s.bin", std::nullopt, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::StreamError);
    EXPECT_FALSE(fs::exists(Target("s.bin")));
    ASSERT_TRUE(fs::exists(TempOf("s.bin")));
    EXPECT_EQ(fs::file_size(TempOf("s.bin")), 40'000u);

    // The next manager run resumes it.
    m_server.SetBehaviour("/s.bin", {});
    m_manager->Clear();
    ASSERT_TRUE(Add("s.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(2));
    EXPECT_EQ(m_finished[1].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("s.bin")) == content);
    EXPECT_EQ(m_server.Requests("/s.bin").back().range, "bytes=39999-");
}

struct StatusCase {
    const char* name;
    int status;
};

class DownloadStatusThreaded : public DownloadThreaded,
                               public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DownloadStatusThreaded, ErrorStatusIsAResponseErrorAndWritesNoErrorPage) {
    Serve("e.bin", "content");
    m_server.SetBehaviour("/e.bin", {.status = GetParam().status});
    ASSERT_TRUE(Add("e.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    EXPECT_FALSE(fs::exists(Target("e.bin")));
    if (fs::exists(TempOf("e.bin"))) {
        EXPECT_EQ(fs::file_size(TempOf("e.bin")), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadStatusThreaded,
                         ::testing::Values(StatusCase{"NotFound", 404},
                                           StatusCase{"ServerError", 500},
                                           StatusCase{"Forbidden", 403}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadThreaded, RefusedConnectionIsAResponseError) {
    ASSERT_TRUE(
        m_manager->AddNormalFile("http://127.0.0.1:1/x.bin", Target("x.bin"), std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
}

TEST_F(DownloadThreaded, FollowsRedirects) {
    const std::string content = MakeContent(1000, 20);
    Serve("real.bin", content);
    Serve("moved.bin", "unused");
    m_server.SetBehaviour("/moved.bin", {.redirectTo = m_server.Url("/real.bin")});
    ASSERT_TRUE(Add("moved.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("moved.bin")) == content);
}

TEST_F(DownloadThreaded, EndlessRedirectsStopAtTheLimit) {
    Serve("loop.bin", "unused");
    m_server.SetBehaviour("/loop.bin", {.redirectTo = m_server.Url("/loop.bin")});
    ASSERT_TRUE(Add("loop.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    EXPECT_LE(m_server.Requests("/loop.bin").size(), 6u);
}

TEST_F(DownloadThreaded, VerifiedFileReplacesAnInstalledOne) {
    const std::string content = MakeContent(1000, 21);
    Serve("i.bin", content);
    fs::create_directories(fs::path(Target("i.bin")).parent_path());
    std::ofstream(Target("i.bin")) << "old version";
    ASSERT_TRUE(Add("i.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("i.bin")) == content);
}

TEST_F(DownloadThreaded, FailedMoveKeepsWhatIsAtTheTarget) {
    const std::string content = MakeContent(1000, 22);
    Serve("m.bin", content);
    fs::create_directories(fs::path(Target("m.bin")) /
                           "keep");  // a non-empty folder cannot be replaced
    ASSERT_TRUE(Add("m.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::MoveFileError);
    EXPECT_TRUE(fs::exists(fs::path(Target("m.bin")) / "keep"));
}

TEST_F(DownloadThreaded, SilenceOfSixtySecondsTimesOutAndKeepsTheTempFile) {
    const std::string content = MakeContent(50'000, 23);
    Serve("t.bin", content);
    m_server.SetBehaviour("/t.bin", {.stallAfter = 10'000});
    ASSERT_TRUE(Add("t.bin", std::nullopt));
    m_manager->StartLoad();
    // The first 10000 bytes arrive; then nothing.
    ASSERT_TRUE(PumpUntil([&] {
        return m_server.StalledCount() == 1 && fs::exists(TempOf("t.bin")) &&
               fs::file_size(TempOf("t.bin")) == 10'000u;
    }));
    Step(0us, 3);  // the frames that see the last data
    Step(59'900ms);
    Step(0us, 5);
    EXPECT_TRUE(m_finished.empty());  // 59.9 s of silence is not yet a time-out
    Step(200ms);
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Timeout);
    EXPECT_EQ(fs::file_size(TempOf("t.bin")), 10'000u);
}

TEST_F(DownloadThreaded, SlowButSteadyTransferNeverTimesOut) {
    const std::string content = MakeContent(60'000, 24);
    Serve("slow.bin", content);
    m_server.SetBehaviour("/slow.bin", {.bytesPerSecond = 40'000});  // 2000 bytes every 50 ms
    ASSERT_TRUE(Add("slow.bin", Md5Hex(content)));
    m_manager->StartLoad();
    // Each frame moves the clock 0.1 s: 600 frames without data would time out.
    ASSERT_TRUE(PumpUntil([&] { return !m_finished.empty(); }, 100ms));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
}

// Each wait is spread over half to one and a half times 2, 4, 8 and 16 s,
// plus up to 0.5 s.
TEST_F(DownloadThreaded, RetriesAroundTwoFourEightAndSixteenSeconds) {
    const std::string content = MakeContent(1000, 25);
    Serve("b.bin", content);
    m_server.SetBehaviour("/b.bin", {.status = 500, .failFirst = 4});
    ASSERT_TRUE(Add("b.bin", Md5Hex(content), 5));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] {
        return m_server.Requests("/b.bin").size() == 1 &&
               m_manager->Requests()[0]->State() == E_AsyncFileRequestState::Idle;
    }));
    for (const int wait : {2, 4, 8, 16}) {
        const std::size_t before = m_server.Requests("/b.bin").size();
        Step(std::chrono::milliseconds(wait * 500 - 50));
        Step(0us, 5);
        EXPECT_EQ(m_server.Requests("/b.bin").size(), before)
            << "started before half of " << wait << " s";
        Step(std::chrono::milliseconds(wait * 1000 + 600));  // past the longest spread wait
        ASSERT_TRUE(PumpUntil([&] {
            return m_server.Requests("/b.bin").size() == before + 1 &&
                   (m_manager->Requests()[0]->State() == E_AsyncFileRequestState::Idle ||
                    !m_finished.empty());
        })) << "no retry after "
            << wait << " s";
    }
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
}

TEST_F(DownloadThreaded, GivesUpAfterItsRetryCountWithTheLastResult) {
    Serve("x.bin", "content");
    m_server.SetBehaviour("/x.bin", {.status = 404});
    int callbacks = 0;
    E_AsyncFileResult last = E_AsyncFileResult::None;
    ASSERT_TRUE(m_manager->InsertFile(
        m_server.Url("/x.bin"), Target("x.bin"), E_AsyncFilePriority::UI,
        [&](E_AsyncFileResult r, const std::string&, const std::string&) {
            ++callbacks;
            last = r;
        },
        std::nullopt, 7, 3));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return callbacks > 0; }, 1s));  // 1 s frames step over the waits
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(last, E_AsyncFileResult::ResponseError);
    EXPECT_EQ(m_server.Requests("/x.bin").size(), 3u);
    EXPECT_EQ(m_allLoaded, 0);
    EXPECT_EQ(m_manager->GetTotalCount(E_AsyncFilePriority::UI), 0);
    Step(0us);
    EXPECT_FALSE(m_manager->IsLoading);
}

TEST_F(DownloadThreaded, FileFinishComesBeforeAllFilesLoaded) {
    for (const char* name : {"1.bin", "2.bin"}) {
        Serve(name, MakeContent(5000));
        ASSERT_TRUE(Add(name, std::nullopt));
    }
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return m_allLoaded > 0; }));
    ASSERT_EQ(m_events.size(), 3u);
    EXPECT_EQ(m_events[2], "all");
    EXPECT_EQ(m_allLoaded, 1);
    Step(0us);
    EXPECT_FALSE(m_manager->IsLoading);
}

TEST_F(DownloadThreaded, SceneInsertPreemptsFiveNormalDownloadsWithoutSpendingARetry) {
    const std::string big = MakeContent(200'000, 26);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "n" + std::to_string(i) + ".bin";
        Serve(name, big);
        m_server.SetBehaviour("/" + name, {.stallAfter = 50'000});
        ASSERT_TRUE(Add(name, Md5Hex(big), 1));  // one failure would end them
    }
    const std::string scene = MakeContent(10'000, 27);
    Serve("scene.bin", scene);
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return m_server.StalledCount() == 5; }));
    EXPECT_EQ(m_manager->CurUseRequestThread, 5);
    // The server has sent its bytes; wait until the workers have written them all.
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < 5; ++i) {
            if (WrittenSize("n" + std::to_string(i) + ".bin") != 50'000u) {
                return false;
            }
        }
        return true;
    }));

    std::vector<std::string> order;
    ASSERT_TRUE(m_manager->InsertFile(m_server.Url("/scene.bin"), Target("scene.bin"),
                                      E_AsyncFilePriority::Scene, nullptr, Md5Hex(scene), 10'000,
                                      1));
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].url, m_server.Url("/scene.bin"));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "n" + std::to_string(i) + ".bin";
        EXPECT_EQ(fs::file_size(TempOf(name)), 50'000u) << name;  // kept for the resume
        m_server.SetBehaviour("/" + name, {});
    }
    m_server.ReleaseStalls();
    Step(1s);  // past the interruption's short wait
    ASSERT_TRUE(PumpUntil([&] { return m_allLoaded == 1; }));
    ASSERT_EQ(m_finished.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "n" + std::to_string(i) + ".bin";
        EXPECT_TRUE(ReadFile(Target(name)) == big);
        EXPECT_EQ(m_server.Requests("/" + name).back().range, "bytes=49999-") << name;
    }
    for (const auto& f : m_finished) {
        EXPECT_EQ(f.result, E_AsyncFileResult::Success) << f.url;
    }
}

TEST_F(DownloadThreaded, RetryWaitOfAnUrgentFileHoldsBackNormalFiles) {
    Serve("ui.bin", "ui");
    m_server.SetBehaviour("/ui.bin", {.status = 500, .failFirst = 1});
    Serve("bg.bin", "background");
    ASSERT_TRUE(Add("bg.bin", std::nullopt));
    ASSERT_TRUE(m_manager->InsertFile(m_server.Url("/ui.bin"), Target("ui.bin"),
                                      E_AsyncFilePriority::UI, nullptr, std::nullopt, 2, 3));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] {
        return m_server.Requests("/ui.bin").size() == 1 && m_manager->CurUseRequestThread == 0;
    }));
    Step(0us, 10);
    EXPECT_TRUE(
        m_server.Requests("/bg.bin").empty());  // ui.bin waits 1 to 3.5 s; bg.bin may not pass it
    Step(4s);
    ASSERT_TRUE(PumpUntilFinished(2));
    EXPECT_EQ(m_finished[0].url, m_server.Url("/ui.bin"));
    EXPECT_EQ(m_finished[1].url, m_server.Url("/bg.bin"));
}

TEST_F(DownloadThreaded, ClearEndsRunningTransfersWithoutReports) {
    Serve("c1.bin", MakeContent(100'000));
    m_server.SetBehaviour("/c1.bin", {.stallAfter = 1000});
    ASSERT_TRUE(Add("c1.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(
        PumpUntil([&] { return m_server.StalledCount() == 1 && WrittenSize("c1.bin") == 1000u; }));
    m_manager->Clear();
    EXPECT_TRUE(m_manager->Requests().empty());
    EXPECT_EQ(m_manager->CurUseRequestThread, 0);
    Step(0us, 5);
    EXPECT_TRUE(m_finished.empty());
    EXPECT_TRUE(m_manager->IsAllFileLoaded());
    // The same url may be added again and resumes the kept bytes.
    m_server.SetBehaviour("/c1.bin", {});
    m_server.ReleaseStalls();
    ASSERT_TRUE(Add("c1.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_EQ(m_server.Requests("/c1.bin").back().range, "bytes=999-");
}

TEST_F(DownloadThreaded, StopInterruptsAndStartLoadResumes) {
    const std::string content = MakeContent(100'000, 28);
    Serve("st.bin", content);
    m_server.SetBehaviour("/st.bin", {.stallAfter = 30'000});
    ASSERT_TRUE(Add("st.bin", Md5Hex(content), 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil(
        [&] { return m_server.StalledCount() == 1 && WrittenSize("st.bin") == 30'000u; }));
    m_manager->Stop();
    EXPECT_FALSE(m_manager->IsLoading);
    ASSERT_TRUE(PumpUntil(
        [&] { return m_manager->Requests()[0]->State() == E_AsyncFileRequestState::Idle; }));
    EXPECT_TRUE(m_finished.empty());  // an interruption is no outcome
    m_server.SetBehaviour("/st.bin", {});
    m_manager->StartLoad();
    Step(1s);
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_EQ(m_server.Requests("/st.bin").back().range, "bytes=29999-");
}

TEST_F(DownloadThreaded, ProgressCountsOnlyTheBytesOfTheCurrentAttempt) {
    const std::string content = MakeContent(100'000, 29);
    Serve("pr.bin", content);
    m_server.SetBehaviour("/pr.bin", {.stallAfter = 20'000});
    WriteTemp("pr.bin", content.substr(0, 50'001));
    ASSERT_TRUE(Add("pr.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil(
        [&] { return m_manager->GetLoadingBytes(E_AsyncFilePriority::Normal) == 20'000; }));
    EXPECT_EQ(m_manager->GetLoadingBytes(E_AsyncFilePriority::UI), 0);
    m_server.ReleaseStalls();
}

}  // namespace
}  // namespace vesk::test
