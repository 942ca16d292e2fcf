// `vesk download` as a studio runs it: a child process against a loopback server.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/fixtures/DownloadFixture.h"
#include "tests/support/DownloadTestServer.h"
#include "tests/support/TempDir.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;

// A started `vesk download` child; its stderr goes to a file.
class VeskChild {
public:
    // fileSizeLimit > 0: the child may write no file beyond that many bytes
    // (SIGXFSZ ignored, so writes fail with EFBIG as on a full disk).
    VeskChild(std::vector<std::string> args, const fs::path& stderrFile, rlim_t fileSizeLimit = 0) {
        args.insert(args.begin(), {std::string(VESK_BINARY_DIR) + "/bin/vesk", "download"});
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, STDERR_FILENO);
            if (fileSizeLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv;
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~VeskChild() {
        if (m_pid > 0) {
            Kill();
        }
    }
    // The exit code, or -1 on a signal.
    int Wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        ::kill(m_pid, SIGKILL);
        Wait();
    }

private:
    pid_t m_pid = -1;
};

class DownloadCommandTest : public ::testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        VeskChild child(std::move(args), m_stderr);
        return child.Wait();
    }
    std::string Stderr() const { return ReadFile(m_stderr); }
    std::string Dir() const { return (m_dir.path() / "out").string(); }

    TempDir m_dir;
    fs::path m_stderr = m_dir.path() / "stderr.txt";
    DownloadTestServer m_server;
};

TEST_F(DownloadCommandTest, DownloadsAndVerifiesDigestsOfEitherCase) {
    const std::string a = MakeContent(70'000, 1);
    const std::string b = MakeContent(30'000, 2);
    m_server.AddFile("/p/a.zip", a);
    m_server.AddFile("/p/b.zip", b);
    std::string upper = Md5Hex(a);
    for (auto& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(Run({m_server.Url("/p/a.zip"), m_server.Url("/p/b.zip?v=3"), "--dir", Dir(), "--md5",
                   upper}),
              0)
        << Stderr();
    EXPECT_TRUE(ReadFile(fs::path(Dir()) / "a.zip") == a);
    EXPECT_TRUE(ReadFile(fs::path(Dir()) / "b.zip") == b);
    EXPECT_NE(Stderr().find("2/2 files"), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find("a.zip: Success"), std::string::npos);
}

TEST_F(DownloadCommandTest, WrongDigestFails) {
    m_server.AddFile("/a.zip", "content");
    EXPECT_EQ(Run({m_server.Url("/a.zip"), "--dir", Dir(), "--md5", std::string(32, 'a'),
                   "--retries", "1"}),
              1);
    EXPECT_NE(Stderr().find("a.zip: MD5Error"), std::string::npos) << Stderr();
    EXPECT_FALSE(fs::exists(fs::path(Dir()) / "a.zip"));
}

TEST_F(DownloadCommandTest, RefusesBadInputBeforeAnythingStarts) {
    const std::vector<std::vector<std::string>> cases = {
        {m_server.Url("/p/"), "--dir", Dir()},
        {m_server.Url("/p/."), "--dir", Dir()},
        {m_server.Url("/p/.."), "--dir", Dir()},
        {m_server.Url("/x/a.zip"), m_server.Url("/y/a.zip"), "--dir", Dir()},
        {m_server.Url("/a.zip"), "--dir", Dir(), "--md5", std::string(32, 'a'), "--md5",
         std::string(32, 'b')},
        {m_server.Url("/a.zip"), "--dir", Dir(), "--md5", "not-a-digest"},
        {m_server.Url("/a.zip"), "--dir", Dir(), "--parallel", "0"},
        {m_server.Url("/a.zip"), "--dir", Dir(), "--timeout", "0"},
        // One file's temporary would be the other's target.
        {m_server.Url("/a.zip"), m_server.Url("/a.zip.download"), "--dir", Dir()},
        {m_server.Url("/a.zip.download"), m_server.Url("/a.zip"), "--dir", Dir()},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), 1) << args[0];
    }
    EXPECT_TRUE(m_server.Requests("/a.zip").empty());
    EXPECT_TRUE(m_server.Requests("/x/a.zip").empty());
}

TEST_F(DownloadCommandTest, KilledDownloadResumesOnTheNextRun) {
    const std::string content = MakeContent(600'000, 3);
    m_server.AddFile("/big.zip", content);
    ServeBehaviour slow;
    slow.bytesPerSecond = 200'000;
    m_server.SetBehaviour("/big.zip", slow);
    const fs::path temp = fs::path(Dir()) / "big.zip.download";
    {
        VeskChild child({m_server.Url("/big.zip"), "--dir", Dir(), "--md5", Md5Hex(content)},
                        m_stderr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code ec;
        while (!(fs::exists(temp) && fs::file_size(temp, ec) > 100'000) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        child.Kill();  // SIGKILL: no chance to tidy up
    }
    ASSERT_TRUE(fs::exists(temp));
    const auto kept = fs::file_size(temp);
    ASSERT_GT(kept, 100'000u);
    ASSERT_LT(kept, content.size());

    m_server.SetBehaviour("/big.zip", {});
    EXPECT_EQ(Run({m_server.Url("/big.zip"), "--dir", Dir(), "--md5", Md5Hex(content)}), 0)
        << Stderr();
    EXPECT_TRUE(ReadFile(fs::path(Dir()) / "big.zip") == content);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(m_server.Requests("/big.zip").back().range,
              "bytes=" + std::to_string(kept - 1) + "-");
}

TEST_F(DownloadCommandTest, FullDiskIsAStreamErrorAndInstallsNothing) {
    m_server.AddFile("/full.zip", MakeContent(400'000, 4));
    VeskChild child({m_server.Url("/full.zip"), "--dir", Dir(), "--retries", "1"}, m_stderr,
                    64 * 1024);
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_NE(Stderr().find("full.zip: StreamError"), std::string::npos) << Stderr();
    // The reason reaches the user (EFBIG here stands in for ENOSPC).
    EXPECT_NE(Stderr().find("write: File too large)"), std::string::npos) << Stderr();
    EXPECT_FALSE(fs::exists(fs::path(Dir()) / "full.zip"));
    ASSERT_TRUE(fs::exists(fs::path(Dir()) / "full.zip.download"));
    EXPECT_LE(fs::file_size(fs::path(Dir()) / "full.zip.download"), 64u * 1024);
}

TEST_F(DownloadCommandTest, FailuresNameTheirReasonAndLeaveNoEmptyTemporary) {
    m_server.AddFile("/gone.zip", "x");
    m_server.SetBehaviour("/gone.zip", {.status = 404});
    m_server.AddFile("/loop.zip", "x");
    m_server.SetBehaviour("/loop.zip", {.redirectTo = m_server.Url("/loop.zip")});
    EXPECT_EQ(Run({m_server.Url("/gone.zip"), m_server.Url("/loop.zip"), "--dir", Dir(),
                   "--retries", "1"}),
              1);
    EXPECT_NE(Stderr().find("gone.zip: ResponseError (" + m_server.Url("/gone.zip") +
                            " HTTP status 404)"),
              std::string::npos)
        << Stderr();
    EXPECT_NE(Stderr().find("loop.zip: ResponseError (" + m_server.Url("/loop.zip") +
                            " redirect refused"),
              std::string::npos)
        << Stderr();
    EXPECT_TRUE(fs::is_empty(Dir())) << "no empty temporary files";
}

// A server that takes the connection and never says a word: the first
// attempt once waited for ever, since its silence was never measured.
TEST_F(DownloadCommandTest, FirstAttemptAgainstASilentServerTimesOut) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);  // connections wait in the backlog, never answered
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent.zip";
    EXPECT_EQ(Run({url, "--dir", Dir(), "--retries", "1", "--timeout", "300"}), 1);
    ::close(listener);
    EXPECT_NE(Stderr().find("silent.zip: Timeout (" + url + " no data for 300 ms)"),
              std::string::npos)
        << Stderr();
}

// With --sync: synced before the rename, and the folder after it, like
// every atomic write. Without it the file is left to the system's write-back.
TEST_F(DownloadCommandTest, DownloadedFileIsSyncedOnlyWhenAsked) {
    m_server.AddFile("/d.zip", MakeContent(10'000, 5));
    for (const bool sync : {true, false}) {
        const fs::path trace = m_dir.path() / "trace.txt";
        fs::remove_all(Dir());
        // Leak checking cannot run under a tracer.
        const std::string command =
            "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=fdatasync,fsync,rename -o " +
            trace.string() + " " + std::string(VESK_BINARY_DIR) + "/bin/vesk download " +
            m_server.Url("/d.zip") + " --dir " + Dir() + (sync ? " --sync" : "") + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string calls = ReadFile(trace);
        const std::size_t rename = calls.find("d.zip.download\", \"" + Dir() + "/d.zip\"");
        ASSERT_NE(rename, std::string::npos) << calls;
        if (sync) {
            EXPECT_NE(calls.rfind("fdatasync(", rename), std::string::npos) << calls;
            EXPECT_NE(calls.find("fsync(", rename), std::string::npos)
                << "the folder, after the rename";
        } else {
            EXPECT_EQ(calls.find("sync("), std::string::npos) << calls;
        }
        EXPECT_EQ(ReadFile(fs::path(Dir()) / "d.zip"), MakeContent(10'000, 5));
    }
}

}  // namespace
}  // namespace vesk::test
