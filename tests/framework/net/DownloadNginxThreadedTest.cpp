// Downloads from Debian's nginx serving static files, as a CDN serves patches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Shell.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;
using namespace Engine::Framework::Net;

// Each test publishes its files, starts nginx, queues URLs on the manager and pumps until the
// results arrive. Files go under cdn/patch and are requested as patch/<name>, so the served root
// is cdn, while nginx gets a separate directory of its own.
class DownloadNginxThreaded : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        m_files = m_root.path() / "cdn";
        fs::create_directories(m_files / "patch");
        m_nginx = std::make_unique<NginxServer>(m_files, m_root.path() / "nginx");
    }
    void TearDown() override {
        // The base teardown runs while nginx is still up; the server goes only afterwards.
        DownloadFixture::TearDown();
        m_nginx.reset();
    }
    // Writes the file before nginx starts, so it is made readable for the workers.
    std::string Publish(const std::string& name, const std::string& content) {
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the function returns it for hashing and comparing.
        std::ofstream(m_files / "patch" / name, std::ios::binary) << content;
        return content;
    }
    void StartOrSkip() {
        std::string error;
        if (!m_nginx->Start(error)) {
            GTEST_SKIP() << "nginx cannot run here: " << error;
        }
    }

    fs::path m_files;
    std::unique_ptr<NginxServer> m_nginx;
};

TEST_F(DownloadNginxThreaded, FiveFilesInParallelArriveVerified) {
    std::vector<std::string> contents;
    for (int i = 0; i < 5; ++i) {
        // Size and seed both vary with i, so two downloads that swapped their contents would fail
        // the checks.
        contents.push_back(
            Publish("p" + std::to_string(i) + ".zip", MakeContent(400'000 + i, 40 + i)));
    }
    StartOrSkip();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "p" + std::to_string(i) + ".zip";
        // The size passed is 400'000 for every file although file i holds 400'000 + i bytes, so
        // success here does not depend on an exact size.
        ASSERT_TRUE(m_manager->AddNormalFile(m_nginx->Url("patch/" + name), Target(name),
                                             Md5Hex(contents[i]), 400'000, 5));
    }
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntil([&] { return m_allLoaded == 1; }));
    for (int i = 0; i < 5; ++i) {
        // Results may come in any order, so index i need not be file i; this works because all
        // five must succeed. The content check goes by name instead.
        EXPECT_EQ(m_finished[i].result, E_AsyncFileResult::Success);
        EXPECT_TRUE(ReadFile(Target("p" + std::to_string(i) + ".zip")) == contents[i]) << i;
    }
}

TEST_F(DownloadNginxThreaded, ResumesATempFileWithARangeRequest) {
    const std::string content = Publish("r.zip", MakeContent(300'000, 50));
    StartOrSkip();
    // No download has run yet, so the directory for the hand-made temp file has to be created
    // here.
    fs::create_directories(fs::path(Target("r.zip")).parent_path());
    // The prefix is real content, because the MD5 covers the whole file and would expose a bad
    // join between old and new bytes.
    std::ofstream(TempOf("r.zip"), std::ios::binary) << content.substr(0, 123'457);
    // The validator an earlier attempt kept: nginx's ETag of the file.
    const auto head = RunCommand("curl -sI " + ShellQuote(m_nginx->Url("patch/r.zip")));
    const std::size_t at = head.output.find("ETag: ");
    ASSERT_NE(at, std::string::npos) << head.output;
    // Skips the 6 characters of "ETag: " and stops before the carriage return: with the header at
    // 100 and the return at 120, it takes 14 characters from 106. The quotes of the ETag stay in.
    std::ofstream(TempOf("r.zip") + ".validator", std::ios::binary)
        << head.output.substr(at + 6, head.output.find('\r', at) - at - 6);
    ASSERT_TRUE(m_manager->AddNormalFile(m_nginx->Url("patch/r.zip"), Target("r.zip"),
                                         Md5Hex(content), 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("r.zip")) == content);
    // Only the part after the kept prefix came over the wire.
    EXPECT_EQ(m_manager->Requests()[0]->RequestInfo()->ContentLength, 300'000 - 123'456);
}

TEST_F(DownloadNginxThreaded, TempFileLongerThanTheFileStartsOver) {
    const std::string content = Publish("l.zip", MakeContent(10'000, 51));
    StartOrSkip();
    fs::create_directories(fs::path(Target("l.zip")).parent_path());
    // Twice the length of the served file and made from another seed, so leftover bytes would show
    // up in the comparison. No MD5 is given, which leaves that comparison as the only content
    // check.
    std::ofstream(TempOf("l.zip"), std::ios::binary) << MakeContent(20'000, 52);
    ASSERT_TRUE(
        m_manager->AddNormalFile(m_nginx->Url("patch/l.zip"), Target("l.zip"), std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::Success);
    EXPECT_TRUE(ReadFile(Target("l.zip")) == content);
}

TEST_F(DownloadNginxThreaded, MissingFileIsAResponseError) {
    StartOrSkip();
    ASSERT_TRUE(m_manager->AddNormalFile(m_nginx->Url("patch/none.zip"), Target("none.zip"),
                                         std::nullopt, 1, 1));
    m_manager->StartLoad();
    ASSERT_TRUE(PumpUntilFinished(1));
    EXPECT_EQ(m_finished[0].result, E_AsyncFileResult::ResponseError);
    // The failed answer must not leave anything under the target name, such as the body of an
    // error page.
    EXPECT_FALSE(fs::exists(Target("none.zip")));
}

}  // namespace
}  // namespace vesk::test
