// Real transfers from a loopback server through the manager and its workers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/DownloadTestServer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SmallDisk.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;
using namespace Engine::Framework::Net;
using namespace std::chrono_literals;

// Runs the manager of DownloadFixture against an HTTP server inside the test. The usual path is to
// serve bytes, perhaps set a server behaviour or leave a kept part, add the file, call StartLoad,
// and pump frames until m_finished holds the expected reports. The server belongs to the fixture,
// so the request lists start empty in each test.
class DownloadThreaded : public DownloadFixture {
protected:
    // Serves `content` at /name and queues it as a Normal file.
    std::string Serve(const std::string& name, const std::string& content) {
        // Only the server learns of the file here. A test calls Add as well to put it in the
        // manager's queue.
        m_server.AddFile("/" + name, content);
        return m_server.Url("/" + name);
    }
    // The declared length is 1000 whatever the real size. That does no harm here because the
    // length limits a download only when FileLengthIsCapacity is set. The retry count includes the
    // first attempt, so with the default of 1 a single failure ends the file.
    bool Add(const std::string& name, std::optional<std::string> md5, int retries = 1) {
        return m_manager->AddNormalFile(m_server.Url("/" + name), Target(name), std::move(md5),
                                        1000, retries);
    }
    // A part kept by an earlier attempt at the file now served under name,
    // with the validator that attempt kept beside it.
    void WriteTemp(const std::string& name, const std::string& bytes) {
        // Without the folder the streams below would fail silently, and the test would run with no
        // kept part at all.
        fs::create_directories(fs::path(Target(name)).parent_path());
        std::ofstream(TempOf(name), std::ios::binary) << bytes;
        // The tag is the one the server gives at this moment, so the file must be served before
        // this is called. A test that wants an outdated validator serves the new content
        // afterwards.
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
    // Comparing inside EXPECT_TRUE keeps a failure short, since EXPECT_EQ would print both strings
    // of 300000 bytes.
    EXPECT_TRUE(ReadFile(Target("a.zip")) == content);
    EXPECT_FALSE(fs::exists(TempOf("a.zip")));
    EXPECT_TRUE(m_manager->IsFileLoaded(m_server.Url("/a.zip")));

    const auto requests = m_server.Requests("/a.zip");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].range, "");  // no range from offset 0
    EXPECT_EQ(requests[0].accept, "Get");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    ASSERT_FALSE(requests[0].noCache.empty());
    // The value must be a whole number from 0 to 2147483646, one below the largest signed 32-bit
    // integer. The check for an empty string comes first because stoll throws on one.
    const long long t = std::stoll(requests[0].noCache);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 2147483646);
    EXPECT_EQ(requests[0].version, "HTTP/1.1");  // HTTP/1.0 is only for https
    EXPECT_TRUE(m_console.Contains("-----------------------------1000"));
}

TEST_F(DownloadThreaded, ResumesFromTheLastKeptByteAndVerifiesTheWholeFile) {
    const std::string content = MakeContent(5000, 7);
    Serve("r.bin", content);
    // With 1000 bytes kept, the request starts at byte 999, one byte before the end of the kept
    // part. The digest is that of all 5000 bytes, so it has to take in the 999 bytes from the
    // earlier attempt as well as the new ones.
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
    // Inverting the bits makes sure that the byte at index 1999 differs from the served one. If it
    // stayed in the file the digest would fail, so Success shows that the server's byte replaced
    // it.
    kept.back() = static_cast<char>(kept.back() ^ 0xff);
    WriteTemp("b.bin", kept);
    ASSERT_TRUE(Add("b.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("b.bin")) == content);
}

// Kept parts that must not be resumed although their validator is right. 48 hours is past the
// default expiry of 24. With one byte kept, a resume one byte back would start at 0, which is a
// plain fresh start, and an empty file has nothing to resume.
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
    // The filler differs from the served content, so a byte of it that survived would break the
    // digest.
    WriteTemp("f.bin", std::string(GetParam().keptBytes, 'x'));
    // The age has to be set after the write, which gives the file a fresh modification time.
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
    // The new content has the same length, so the size cannot tell the versions apart. The
    // server's tag has changed, though, and a range request whose If-Range no longer matches is
    // answered with the whole file. That is why a single request is enough to start over.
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
    // Written by hand because WriteTemp would add a validator. The 2000 bytes do not match the
    // served content, and with no digest given nothing later in the download would notice them.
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
    // The body breaks off at 40000 of 100000 bytes. The part stays on disk even though this server
    // sends no validator, so the second half of the test can check that it is not built upon.
    m_server.SetBehaviour("/w.bin", {.dropAfter = 40'000, .noValidator = true});
    ASSERT_TRUE(Add("w.bin", std::nullopt, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::StreamError);
    EXPECT_EQ(fs::file_size(TempOf("w.bin")), 40'000u);

    m_server.SetBehaviour("/w.bin", {.noValidator = true});
    // Clear drops the failed file so that its url can be added again. It does not empty
    // m_finished, which belongs to the fixture, so the second outcome is at index 1.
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
    // Both names the manager writes to are links to the victim. Opening either one through the
    // link would change the victim's text, and renaming the link itself onto the target would
    // leave a link there, so both are checked below.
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
    // Bytes must have arrived first, so that the transfer already has its own file open when the
    // name is taken over.
    ASSERT_TRUE(PumpUntil([&] { return WrittenSize("m.bin") > 0; }));
    m_root.Write("planted.bin", "planted");
    // The rename swaps the name in one step: the transfer goes on writing to its open file, while
    // the name now leads to the planted one. No digest was given, so it is not a digest that stops
    // the planted file from being installed.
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
    // WriteTemp left a matching validator and a recent file, so this switch is the one thing that
    // prevents a resume.
    m_manager->UseDownloadResume = false;
    ASSERT_TRUE(Add("n.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_TRUE(ReadFile(Target("n.bin")) == content);
    EXPECT_EQ(m_server.Requests("/n.bin")[0].range, "");
}

// No digest and an empty digest are different cases: nullopt skips the check, while an empty
// string is compared and cannot match. The comparison also minds case, so the right digest in
// capitals is an MD5Error.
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
    // Comparing an empty optional with a string is false, so the absent case passes both branches
    // unchanged, as does the empty string.
    if (md5 == "%") {
        md5 = Md5Hex(content);
    } else if (md5 == "%upper") {
        md5 = Md5Hex(content);
        for (auto& c : *md5) {
            // toupper is undefined for negative values, and char may be signed, hence the cast to
            // unsigned char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    ASSERT_TRUE(Add("d.bin", md5));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, GetParam().expected);
    // The target may exist only after Success; a file with a failed digest must not be installed
    // even for a moment that the test could see.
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
    // Set before StartLoad, because the test then looks on the console for the line that names
    // both digests.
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
    // The answer holds all 6000 bytes although the request asked for those from 2999. Appended
    // there, they would make a file of 8999 bytes.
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
    // By the time the answer arrives, the digest may already hold the 2999 kept bytes. It has to
    // start again along with the file, or it would cover 8999 bytes and a good download would
    // fail.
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
    // The request asks for byte 2999 and the answer claims to start at 100, so the kept part and
    // the body cannot be joined. The temporary file goes too, so that a later attempt does not run
    // into the same mismatch.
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
    // WriteTemp pairs these bytes with the server's current tag, so the validator matches and the
    // range is honoured. Byte 4999 lies beyond a file of 2000 bytes, which is what brings the 416.
    WriteTemp("l.bin", MakeContent(5000, 18));
    // Only one attempt is allowed, so the second request below cannot be a retry.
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
    // With no digest, the missing 60000 bytes can be noticed only by comparing what arrived with
    // the announced length.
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
    // This time a digest is given. It covers the 39999 bytes kept from the first run and those
    // that follow, so Success proves that the two parts were joined at the right byte.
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
    // The temporary file may or may not have been created, but the body of the error answer must
    // not be in it. Otherwise a later attempt could take the error page for the start of the file.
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
    // Nothing is expected to listen on port 1, so the connection is refused at once. There is no
    // HTTP status at all in this case, yet the result is the same as for an error status.
    ASSERT_TRUE(
        m_manager->AddNormalFile("http://127.0.0.1:1/x.bin", Target("x.bin"), std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
}

TEST_F(DownloadThreaded, FollowsRedirects) {
    const std::string content = MakeContent(1000, 20);
    Serve("real.bin", content);
    // This body must not be the one that arrives: saving it instead of following the redirect
    // would fail the digest. The result is stored under the name that was asked for, not the one
    // redirected to.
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
    // Six is the first request plus five redirects. Without a limit a page that points at itself
    // would keep the attempt running for good.
    EXPECT_LE(m_server.Requests("/loop.bin").size(), 6u);
}

TEST_F(DownloadThreaded, VerifiedFileReplacesAnInstalledOne) {
    const std::string content = MakeContent(1000, 21);
    Serve("i.bin", content);
    fs::create_directories(fs::path(Target("i.bin")).parent_path());
    // The target already exists, so the final move has to replace it instead of failing.
    std::ofstream(Target("i.bin")) << "old version";
    ASSERT_TRUE(Add("i.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("i.bin")) == content);
}

// What happens to a verified download before its digest is asked for again.
struct SameFileCase {
    const char* name;
    // Runs on the installed file after a successful download, before the manager is asked whether
    // it still vouches for that file.
    std::function<void(const std::string& path, const std::string& content)> change;
    bool trusted;
};

class DownloadSameFileThreaded : public DownloadThreaded,
                                 public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(DownloadSameFileThreaded, DigestIsTrustedOnlyForTheFileThatWasHashed) {
    const std::string content = MakeContent(5000, 31);
    Serve("v.bin", content);
    ASSERT_TRUE(Add("v.bin", Md5Hex(content)));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    ASSERT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    const std::string path = Target("v.bin");
    GetParam().change(path, content);
    EXPECT_EQ(m_manager->IsVerifiedDownload(path, Md5Hex(content)), GetParam().trusted);
    // Holds for every case, even the untouched one: a file is vouched for only with the digest
    // that it was checked against.
    EXPECT_FALSE(m_manager->IsVerifiedDownload(path, Md5Hex("other")));
    m_manager->Clear();
    // Clear also forgets which files were verified, so even an untouched file with the right
    // digest is no longer vouched for.
    EXPECT_FALSE(m_manager->IsVerifiedDownload(path, Md5Hex(content)));
}

// Sets access and modification time to a whole second and leaves the content alone. The Touched
// case therefore shows that a changed time is enough to end the trust. Its value lies in 2001, so
// it cannot equal the time of a file written by the test.
void SetModified(const std::string& path, std::int64_t secondsSinceEpoch) {
    const timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadSameFileThreaded,
    ::testing::Values(
        SameFileCase{"Untouched", [](const std::string&, const std::string&) {}, true},
        SameFileCase{
            "Touched",
            [](const std::string& path, const std::string&) { SetModified(path, 1'000'000'000); },
            false},
        // Same bytes under a new inode: someone else wrote it.
        SameFileCase{"ReplacedBySameBytes",
                     [](const std::string& path, const std::string& content) {
                         // Written beside the target and then renamed over it. Writing to the path
                         // itself would keep the inode and test something else.
                         const std::string other = path + ".other";
                         std::ofstream(other, std::ios::binary) << content;
                         fs::rename(other, path);
                     },
                     false},
        SameFileCase{"Appended",
                     [](const std::string& path, const std::string&) {
                         std::ofstream(path, std::ios::binary | std::ios::app) << "x";
                     },
                     false},
        SameFileCase{"Removed",
                     [](const std::string& path, const std::string&) { fs::remove(path); }, false},
        SameFileCase{"ReplacedByALink",
                     [](const std::string& path, const std::string&) {
                         // The link leads to the very file that was verified, with the same inode,
                         // size and modification time. A check that follows links would accept it,
                         // so the path itself has to be examined.
                         const std::string kept = path + ".kept";
                         fs::rename(path, kept);
                         fs::create_symlink(kept, path);
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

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
        // Both conditions are needed: the server stalls once it has sent its bytes, but the worker
        // may not have written them yet. The existence check comes before file_size, which throws
        // when the file is missing.
        return m_server.StalledCount() == 1 && fs::exists(TempOf("t.bin")) &&
               fs::file_size(TempOf("t.bin")) == 10'000u;
    }));
    // These frames pass without moving the clock, so the last data is noted at the present time.
    // If the clock moved first, the silence would be measured from an earlier moment.
    Step(0us, 3);  // the frames that see the last data
    Step(59'900ms);
    Step(0us, 5);
    EXPECT_TRUE(m_finished.empty());  // 59.9 s of silence is not yet a time-out
    // 59.9 s plus 0.2 s makes 60.1 s, just past the default time-out of 60000 ms.
    Step(200ms);
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Timeout);
    EXPECT_EQ(fs::file_size(TempOf("t.bin")), 10'000u);
}

TEST_F(DownloadThreaded, SlowButSteadyTransferNeverTimesOut) {
    const std::string content = MakeContent(60'000, 24);
    Serve("slow.bin", content);
    // At this rate the 60000 bytes take about 1.5 s of real time. The time-out has to count from
    // the last data received, not from the start, because the manual clock may run much further
    // ahead during the transfer.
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
    // Four failures and then an answer: with five attempts allowed, the last one succeeds after
    // four waits.
    m_server.SetBehaviour("/b.bin", {.status = 500, .failFirst = 4});
    ASSERT_TRUE(Add("b.bin", Md5Hex(content), 5));
    m_manager->StartLoad();
    // Waits until the first attempt has failed and its request is idle again, so that the back-off
    // is already running when the clock is moved below.
    ASSERT_TRUE(PumpUntil([&] {
        return m_server.Requests("/b.bin").size() == 1 &&
               m_manager->Requests()[0]->State() == E_AsyncFileRequestState::Idle;
    }));
    for (const int wait : {2, 4, 8, 16}) {
        const std::size_t before = m_server.Requests("/b.bin").size();
        // Stops 50 ms short of the earliest possible retry. For the 2 s wait that is 950 ms, while
        // the spread cannot go below 1000 ms.
        Step(std::chrono::milliseconds(wait * 500 - 50));
        Step(0us, 5);
        EXPECT_EQ(m_server.Requests("/b.bin").size(), before)
            << "started before half of " << wait << " s";
        // Together with the step above this passes the longest wait. For 2 s it is 950 + 2600 =
        // 3550 ms against at most 3500, and for 16 s it is 24550 against 24500.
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
    m_server.SetBehaviour("/x.bin", {.status = 503});
    int callbacks = 0;
    E_AsyncFileResult last = E_AsyncFileResult::None;
    ASSERT_TRUE(m_manager->InsertFile(
        m_server.Url("/x.bin"), Target("x.bin"), E_AsyncFilePriority::UI,
        [&](E_AsyncFileResult r, const std::string&, const std::string&) {
            // Must run once for the whole file, after the last attempt, and not once per failed
            // attempt.
            ++callbacks;
            last = r;
        },
        std::nullopt, 7, 3));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return callbacks > 0; }, 1s));  // 1 s frames step over the waits
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(last, E_AsyncFileResult::ResponseError);
    // The count of 3 includes the first attempt, so it means two retries.
    EXPECT_EQ(m_server.Requests("/x.bin").size(), 3u);
    // A queue that ended with a failure does not report all files loaded, although nothing is left
    // in it and the totals are back to 0.
    EXPECT_EQ(m_allLoaded, 0);
    EXPECT_EQ(m_manager->GetTotalCount(E_AsyncFilePriority::UI), 0);
    // IsLoading is checked only after one more frame.
    Step(0us);
    EXPECT_FALSE(m_manager->IsLoading);
}

// A client error other than 408 and 429 would only come again: no retry.
TEST_F(DownloadThreaded, OnlyRetryableStatusesAreRetried) {
    struct Case {
        int status;
        std::size_t requests;
    };
    // Every file is allowed three attempts, so 3 means retried until given up and 1 means ended by
    // the first answer. The status is also the file's name, which is how the loop below finds its
    // requests.
    const Case cases[] = {{404, 1}, {403, 1}, {410, 1}, {408, 3}, {429, 3}, {503, 3}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.status) + ".bin";
        Serve(name, "content");
        m_server.SetBehaviour("/" + name, {.status = c.status});
        ASSERT_TRUE(Add(name, std::nullopt, 3));
    }
    m_manager->StopOnDefinitiveFailure = false;  // each file on its own here
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return m_finished.size() == std::size(cases); }, 1s));
    for (const Case& c : cases) {
        EXPECT_EQ(m_server.Requests("/" + std::to_string(c.status) + ".bin").size(), c.requests)
            << c.status;
    }
    for (const FinishedFile& file : m_finished) {
        EXPECT_EQ(file.result, E_AsyncFileResult::ResponseError) << file.url;
    }
}

// A digest mismatch of a file fetched whole is the server's bytes, not bad luck.
TEST_F(DownloadThreaded, WrongDigestOfAWholeFileIsNotRetried) {
    Serve("w.bin", MakeContent(2000, 40));
    // Five attempts are allowed and the frames below move the clock 1 s each, so a retry would
    // have had its chance. The single request shows that none was planned.
    ASSERT_TRUE(Add("w.bin", std::string(32, '0'), 5));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return !m_finished.empty(); }, 1s));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::MD5Error);
    EXPECT_EQ(m_server.Requests("/w.bin").size(), 1u);
}

// One definitive failure ends the queue: the running and the waiting files
// report Interrupt at once (their kept parts stay for a later resume) and no
// further request is made.
TEST_F(DownloadThreaded, DefinitiveFailureStopsTheWholeQueue) {
    const std::string big = MakeContent(200'000, 41);
    Serve("gone.bin", "x");
    m_server.SetBehaviour("/gone.bin", {.status = 404});
    for (const char* name : {"run.bin", "wait.bin"}) {
        Serve(name, big);
        m_server.SetBehaviour(std::string("/") + name, {.stallAfter = 50'000});
    }
    // One thread is held by the stalled run.bin and the other takes gone.bin, which leaves none
    // for wait.bin. That is why the server must see no request for wait.bin at all.
    m_manager->MaxRequestThread = 2;
    m_manager->CurMaxRequestThread = 2;
    ASSERT_TRUE(Add("run.bin", Md5Hex(big), 5));
    m_manager->StartLoad();
    // run.bin was queued alone, so it is certain to be the running file. Its bytes must be on disk
    // before the failure comes, because the test checks at the end that they were kept.
    ASSERT_TRUE(PumpUntil([&] { return WrittenSize("run.bin") == 50'000; }));
    // Added while loading is under way: the manager picks up new files without another StartLoad.
    ASSERT_TRUE(Add("gone.bin", std::nullopt, 5));
    ASSERT_TRUE(Add("wait.bin", Md5Hex(big), 5));
    ASSERT_TRUE(PumpUntil([&] { return m_finished.size() == 3; }));
    EXPECT_EQ(m_finished[0].url, m_server.Url("/gone.bin"));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(m_finished[i].result, E_AsyncFileResult::Interrupt) << m_finished[i].url;
    }
    // Lets the stalled answer go on, so that the server is not left holding it while the manager
    // winds down.
    m_server.ReleaseStalls();
    ASSERT_TRUE(PumpUntil([&] { return !m_manager->IsLoading; }));
    EXPECT_EQ(m_server.Requests("/gone.bin").size(), 1u);
    EXPECT_EQ(m_server.Requests("/wait.bin").size(), 0u);
    EXPECT_EQ(m_allLoaded, 0);
    EXPECT_EQ(WrittenSize("run.bin"), 50'000u);  // kept for the next launch
    EXPECT_TRUE(m_console.Contains("pending files stopped after the definitive failure"));
}

// A file may not grow past its declared size: refused on the announced
// length, or as soon as an unannounced body passes it; no retry, no file.
TEST_F(DownloadThreaded, DownloadPastItsCapacityFailsAtOnce) {
    vesk::test::LoopbackServer unannounced;
    unannounced.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        // A chunked answer carries no Content-Length, so the excess can be noticed only while the
        // bytes arrive.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t offset, httplib::DataSink& sink) {
                                             const std::string chunk(4096, 'e');
                                             // The body ends after 64 MiB, so a manager that
                                             // failed to stop it would fail the test instead of
                                             // hanging it.
                                             const bool more = offset < (64u << 20);
                                             if (!more || !sink.write(chunk.data(), chunk.size())) {
                                                 sink.done();
                                                 return false;
                                             }
                                             return true;
                                         });
    });
    unannounced.Start();
    Serve("long.bin", MakeContent(5000, 42));
    m_manager->FileLengthIsCapacity = true;
    // The two files must fail independently; otherwise the first failure would interrupt the other
    // one.
    m_manager->StopOnDefinitiveFailure = false;
    // One byte too long: 5000 are served and 4999 declared. The announced length is enough to
    // refuse it. The other file passes its 10000 bytes within the third chunk of 4096, at 12288.
    ASSERT_TRUE(m_manager->AddNormalFile(m_server.Url("/long.bin"), Target("long.bin"),
                                         std::nullopt, 4999, 5));
    ASSERT_TRUE(m_manager->AddNormalFile(unannounced.base() + "/endless", Target("endless.bin"),
                                         std::nullopt, 10'000, 5));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return m_finished.size() == 2; }, 1s));
    EXPECT_EQ(m_server.Requests("/long.bin").size(), 1u);
    for (const FinishedFile& file : m_finished) {
        EXPECT_NE(file.result, E_AsyncFileResult::Success) << file.url;
    }
    for (const char* name : {"long.bin", "endless.bin"}) {
        EXPECT_FALSE(fs::exists(Target(name))) << name;
        // Unlike after a broken connection, the part is not kept, since a file that is too long is
        // not worth resuming.
        EXPECT_FALSE(fs::exists(TempOf(name))) << name;
    }
    EXPECT_NE(m_manager->LastErrorOf(unannounced.base() + "/endless").find("at most 10000"),
              std::string::npos)
        << m_manager->LastErrorOf(unannounced.base() + "/endless");
}

// A trickle is as good as silence: under the low-speed limit for its whole
// period the attempt times out, although some bytes keep arriving.
TEST_F(DownloadThreaded, TrickleBelowTheLowSpeedLimitTimesOut) {
    Serve("trickle.bin", MakeContent(100'000, 43));
    // 200 bytes per second is under the limit of 1000 set below, so the attempt ends after about
    // one second instead of the 500 s the whole file would need.
    m_server.SetBehaviour("/trickle.bin", {.bytesPerSecond = 200});
    m_manager->LowSpeedLimit = 1000;
    m_manager->LowSpeedTime = 1;
    ASSERT_TRUE(Add("trickle.bin", std::nullopt, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));  // the manual clock stands still: no silence time-out
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Timeout);
    // The result is the same as for a silent server, so the message is what tells the two kinds of
    // time-out apart.
    EXPECT_NE(m_manager->LastErrorOf(m_server.Url("/trickle.bin")).find("too slow"),
              std::string::npos)
        << m_manager->LastErrorOf(m_server.Url("/trickle.bin"));
}

// A full disk is not retried, and every partial file of the queue goes, so
// the failed download does not leave the disk full.
TEST_F(DownloadThreaded, FullDiskStopsTheQueueAndRemovesThePartialFiles) {
    // The disk has room for 262144 bytes. other.bin would fit with its 200000, but big.bin with
    // 1000000 cannot, so it is big.bin that runs into the full disk.
    const vesk::test::SmallDisk disk(256 * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const std::string big = MakeContent(1'000'000, 44);
    const std::string small = MakeContent(200'000, 45);
    Serve("big.bin", big);
    Serve("other.bin", small);
    m_server.SetBehaviour("/other.bin", {.stallAfter = 20'000});
    const std::string bigPath = (disk.path() / "big.bin").string();
    const std::string otherPath = (disk.path() / "other.bin").string();
    ASSERT_TRUE(m_manager->AddNormalFile(m_server.Url("/other.bin"), otherPath, Md5Hex(small),
                                         small.size(), 5));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] {
        // The overload with an error code returns the largest value when the file does not exist
        // yet, which simply fails the comparison. The other overload would throw.
        std::error_code ec;
        return fs::file_size(otherPath + ".download", ec) == 20'000;
    }));
    ASSERT_TRUE(
        m_manager->AddNormalFile(m_server.Url("/big.bin"), bigPath, Md5Hex(big), big.size(), 5));
    // other.bin is already stalled with 20000 bytes on disk, so the queue holds a running partial
    // file when big.bin fails.
    ASSERT_TRUE(PumpUntil([&] { return m_finished.size() == 2; }));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::StreamError);
    EXPECT_EQ(m_finished[0].url, m_server.Url("/big.bin"));
    EXPECT_EQ(m_finished[1].result, E_AsyncFileResult::Interrupt);
    EXPECT_NE(m_manager->LastErrorOf(m_server.Url("/big.bin")).find("No space left"),
              std::string::npos);
    m_server.ReleaseStalls();
    ASSERT_TRUE(PumpUntil([&] { return !m_manager->IsLoading; }));
    EXPECT_EQ(m_server.Requests("/big.bin").size(), 1u);
    for (const std::string& path : {bigPath, otherPath}) {
        // This is the difference from other definitive failures: after a 404 the interrupted file
        // keeps its part for a resume, but here the parts are removed to give the space back.
        EXPECT_FALSE(fs::exists(path + ".download")) << path;
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

// An address from a record cannot forge log lines: its control characters
// reach the log escaped.
TEST_F(DownloadThreaded, ControlCharactersOfAnAddressAreEscapedInTheLog) {
    const std::string url = "http://127.0.0.1:1/x.bin\r\nLauncher: forged line\x1b[2J";
    m_manager->IsDebugMode = true;
    ASSERT_TRUE(m_manager->AddNormalFile(url, Target("x.bin"), std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    bool named = false;
    for (const auto& line : m_console.Lines()) {
        // Looks at every console line, not just those that name the address, since a raw line
        // break could have split the address over two lines.
        EXPECT_EQ(line.text.find_first_of("\r\n\x1b"), std::string::npos) << line.text;
        named = named ||
                line.text.find("x.bin\\x0d\\x0aLauncher: forged line\\x1b[2J") != std::string::npos;
    }
    // Without this the check above would also pass if the address had not been logged at all. The
    // expected text shows the form: a carriage return becomes \x0d and an escape character \x1b.
    EXPECT_TRUE(named);
}

TEST_F(DownloadThreaded, FileFinishComesBeforeAllFilesLoaded) {
    for (const char* name : {"1.bin", "2.bin"}) {
        Serve(name, MakeContent(5000));
        ASSERT_TRUE(Add(name, std::nullopt));
    }
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return m_allLoaded > 0; }));
    // Two file events and the final one. The two files may finish in either order, so only the
    // place of the last event is checked.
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
        // With a single attempt allowed, an interruption that counted as a failure would end the
        // file with an error. The Success reports at the end show that it does not count.
        ASSERT_TRUE(Add(name, Md5Hex(big), 1));  // one failure would end them
    }
    const std::string scene = MakeContent(10'000, 27);
    Serve("scene.bin", scene);
    m_manager->StartLoad();
    // All five answers hang after 50000 bytes, so every thread in use is occupied and none will
    // come free by itself. The scene file can start only if normal downloads give way.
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
        // The stall is removed before the waiting answers are released, so the resumed requests
        // get the rest of their files.
        m_server.SetBehaviour("/" + name, {});
    }
    m_server.ReleaseStalls();
    Step(1s);  // past the interruption's short wait
    ASSERT_TRUE(PumpUntil([&] { return m_allLoaded == 1; }));
    ASSERT_EQ(m_finished.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "n" + std::to_string(i) + ".bin";
        EXPECT_TRUE(ReadFile(Target(name)) == big);
        // Every normal file was interrupted, not just one to make room: each resumes from its
        // 50000 kept bytes, one byte back.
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
    // Queued before the urgent file, so the order of adding cannot be what holds it back.
    ASSERT_TRUE(Add("bg.bin", std::nullopt));
    ASSERT_TRUE(m_manager->InsertFile(m_server.Url("/ui.bin"), Target("ui.bin"),
                                      E_AsyncFilePriority::UI, nullptr, std::nullopt, 2, 3));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] {
        // No thread is in use at this point. If bg.bin still does not start, the reason is the
        // waiting urgent file and not a lack of threads.
        return m_server.Requests("/ui.bin").size() == 1 && m_manager->CurUseRequestThread == 0;
    }));
    Step(0us, 10);
    EXPECT_TRUE(
        m_server.Requests("/bg.bin").empty());  // ui.bin waits 1 to 3.5 s; bg.bin may not pass it
    // Longer than the longest first wait of 3.5 s, so ui.bin is due again.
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
    // The list and the thread count must be empty as soon as Clear returns, even though the server
    // is still stalling the transfer.
    m_manager->Clear();
    EXPECT_TRUE(m_manager->Requests().empty());
    EXPECT_EQ(m_manager->CurUseRequestThread, 0);
    // Gives late messages from the ended worker a chance to arrive; none of them may turn into a
    // report.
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
    // Stop returns before the worker has wound down, so the test waits for the idle state before
    // it changes the server and starts again.
    ASSERT_TRUE(PumpUntil(
        [&] { return m_manager->Requests()[0]->State() == E_AsyncFileRequestState::Idle; }));
    EXPECT_TRUE(m_finished.empty());  // an interruption is no outcome
    m_server.SetBehaviour("/st.bin", {});
    // No new Add is needed: Stop leaves the file in the queue. It was allowed one attempt, so the
    // stop cannot have used it up.
    m_manager->StartLoad();
    // An interrupted file waits briefly before it starts again, and the clock has to be moved past
    // that wait.
    Step(1s);
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_EQ(m_server.Requests("/st.bin").back().range, "bytes=29999-");
}

TEST_F(DownloadThreaded, ProgressCountsOnlyTheBytesOfTheCurrentAttempt) {
    const std::string content = MakeContent(100'000, 29);
    Serve("pr.bin", content);
    m_server.SetBehaviour("/pr.bin", {.stallAfter = 20'000});
    // With 50001 bytes kept, the resume starts at byte 50000 and the server stalls after 20000
    // more. The progress must read 20000, not the 70000 that the file then holds.
    WriteTemp("pr.bin", content.substr(0, 50'001));
    ASSERT_TRUE(Add("pr.bin", std::nullopt));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil(
        [&] { return m_manager->GetLoadingBytes(E_AsyncFilePriority::Normal) == 20'000; }));
    EXPECT_EQ(m_manager->GetLoadingBytes(E_AsyncFilePriority::UI), 0);
    // The test ends without waiting for an outcome, so the stalled answer is released to keep the
    // server from holding it at shutdown.
    m_server.ReleaseStalls();
}

}  // namespace
}  // namespace vesk::test
