// `vesk patch server` as a studio runs it, a separate process on loopback,
// with Python (envelope requests) and curl (files, byte ranges, the repair
// record) as the clients; and the nginx configuration of docs/ serving the
// same archives.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using vesk::test::ChildProcess;
using vesk::test::CommandResult;
using vesk::test::ReadFile;
using vesk::test::RunCommand;
using vesk::test::ShellQuote;

// Posts one request envelope and prints the decoded reply; zlib and Base64
// are Python's own. Arguments: url, CA file, payload JSON text.
constexpr const char* kEnvelopeClient = R"(
import base64, json, ssl, sys, urllib.request, zlib
url, ca, payload = sys.argv[1:4]
envelope = {"uid": 7, "token": "SECRET-TOKEN", "tTime": 1, "bBuff": payload,
            "buff": json.loads(payload)}
body = base64.b64encode(zlib.compress(json.dumps(envelope).encode())).decode()
request = urllib.request.Request(url, data=body.encode(),
                                 headers={"Content-Type": "application/gzip"})
context = ssl.create_default_context(cafile=ca)
with urllib.request.urlopen(request, context=context) as reply:
    print(zlib.decompress(base64.b64decode(reply.read())).decode())
)";

// A TCP connection to 127.0.0.1 that says nothing, closed on destruction.
class IdleConnection {
public:
    // SOCK_CLOEXEC keeps the descriptor out of programs started later, such as curl. A child that
    // inherited it would hold the connection open after this object had closed its own end.
    explicit IdleConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Nothing is thrown on failure. If socket() returned -1, connect() fails on that
        // descriptor too, so connected() reports both kinds of failure and the test has one thing
        // to check.
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // A vector of connections moves its elements when it grows. Leaving -1 in the source makes its
    // destructor do nothing; otherwise growing the vector would close connections the test still
    // counts as open.
    IdleConnection(IdleConnection&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_connected(other.m_connected) {}
    // Copies are ruled out because two objects holding one descriptor would both close it, and the
    // second close could hit an unrelated file that had been given the same number.
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;
    ~IdleConnection() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool connected() const { return m_connected; }
    // True once the server has closed its end; a guard of 60 s keeps a
    // server that never does from hanging the test.
    bool ClosedByServer() const {
        // The peer sends nothing, so poll() wakes when the server acts or after 60000 ms. An
        // orderly close then makes recv() return 0 and a reset makes it return -1, and both count
        // as closed. A timeout, or a byte of data from the server, gives false.
        pollfd p{m_fd, POLLIN, 0};
        char byte = 0;
        return ::poll(&p, 1, 60000) == 1 && ::recv(m_fd, &byte, 1, 0) <= 0;
    }

private:
    // The object owns this descriptor; -1 means there is nothing to close, either after a move or
    // because no socket could be made.
    int m_fd;
    bool m_connected = false;
};

// SetUp writes the files but starts no server, since the tests differ in their flags. Base,
// Envelope and Curl build on m_port and m_ca, so a test has to call StartWithTlsDir, or set both
// fields itself, before it uses them.
class PatchServerCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ranges, the capacity in the records and the 416 case all count on this archive being
        // 100000 bytes long, with 99999 as its last offset. Change the size and those numbers must
        // change with it.
        m_dir.Write("root/1.0.1.zip", Bytes(100000));
        m_dir.Write("root/sub/readme.txt", "inside\n");
        // This file lies beside root/, not in it, and its text contains the word "outside", which
        // the path tests look for in the replies.
        m_dir.Write("secret.txt", "outside the root\n");
        WriteRecord(R"({"state":1,"patchlist":[]})");
        m_dir.Write("repair.json", R"({"state":0})");
    }
    static std::string Bytes(std::size_t n) {
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i) {
            // The content is the same on each run, and a range cut at the wrong place shows.
            // Offsets 0, 1 and 2 give 0, 131 and 6 (262 & 255). The first term alone would repeat
            // every 256 bytes; adding i / 256 makes offset 256 give 1 instead of 0, so a slip by a
            // whole 256-byte block is noticed as well. The pattern repeats only after 65536 bytes.
            bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xff);
        }
        return bytes;
    }
    void WriteRecord(const std::string& text) const { m_dir.Write("record.json", text); }
    // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
    // real number is known only from the address the server prints, which PortOf takes apart. The
    // caller adds the certificate flags through extra.
    std::unique_ptr<ChildProcess> Start(std::vector<std::string> extra) const {
        std::vector<std::string> argv{vesk::test::VeskToolPath(),
                                      "patch",
                                      "server",
                                      "--root",
                                      (m_dir.path() / "root").string(),
                                      "--record",
                                      (m_dir.path() / "record.json").string(),
                                      "--port",
                                      "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(argv, m_dir.path(), "server");
    }
    static int PortOf(const std::string& address) {
        const std::string head = "https://127.0.0.1:";
        const std::string tail = "/api/v1/";
        if (!address.starts_with(head) || !address.ends_with(tail)) {
            return 0;
        }
        // The subtraction cannot wrap below zero: no ending of the head is also a beginning of the
        // tail, so a text that passed both tests above holds the two one after the other.
        const std::string digits =
            address.substr(head.size(), address.size() - head.size() - tail.size());
        // std::stoi throws on text without a number and stops quietly at the first other
        // character. Checking for digits first turns an empty port, a sign or a value like "80x"
        // into the result 0.
        const bool number =
            !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
        return number ? std::stoi(digits) : 0;
    }
    static std::string Replaced(std::string text, const std::string& what,
                                const std::string& with) {
        // The search goes on behind the inserted text, so a replacement that itself contains the
        // searched text is not replaced again without end. The searched text must not be empty,
        // since an empty string is found at every position. Text without a match comes back
        // unchanged and unreported.
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + with.size())) {
            text.replace(at, what.size(), with);
        }
        return text;
    }
    // Starts the server with --tls-dir and reads its two lines.
    void StartWithTlsDir() {
        // A test may call this twice. Without the reset, a second start that failed would leave
        // the first server's port behind, and the caller's check of m_port would pass.
        m_port = 0;
        m_server = Start({"--repair-record", (m_dir.path() / "repair.json").string(), "--tls-dir",
                          (m_dir.path() / "tls").string()});
        // The address comes first and the path of the CA file second; the order matters for the
        // two reads below. If fewer lines arrive, the server's stderr becomes the failure message.
        const std::vector<std::string> lines = m_server->WaitForLines(2);
        ASSERT_EQ(lines.size(), 2u) << m_server->Stderr();
        m_port = PortOf(lines[0]);
        ASSERT_GT(m_port, 0) << lines[0];
        m_ca = lines[1];
        ASSERT_EQ(m_ca, (m_dir.path() / "tls/ca.pem").string());
    }
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    // A failed client run is recorded as a test failure and gives a null Json. Calling at() on
    // that throws, which ends the test there, so callers need no check of their own. The python3
    // process exits with an error for HTTP statuses such as 400 or 500, so this helper suits
    // requests that are expected to succeed.
    Json Envelope(const std::string& request, const std::string& payload) const {
        const CommandResult run = RunCommand("python3 -c " + ShellQuote(kEnvelopeClient) + " " +
                                             ShellQuote(Base() + "/api/v1/" + request) + " " +
                                             ShellQuote(m_ca) + " " + ShellQuote(payload));
        EXPECT_EQ(run.exitCode, 0) << run.output << m_server->Stderr();
        return run.exitCode == 0 ? Json::parse(run.output) : Json();
    }
    // curl's status line and body: "<status> <body>".
    CommandResult Curl(const std::string& args) const {
        // curl prints the status after the body, with a space between. When -o sends the body
        // elsewhere the output is the status alone, as in " 206". HTTP errors do not make curl
        // itself fail here, so tests compare the output and not the exit code.
        return RunCommand("curl -s --cacert " + ShellQuote(m_ca) + " -w ' %{http_code}' " + args);
    }

    // Members are destroyed in reverse order, so the server process object goes before the
    // directory that holds its root, records and certificates. Keep this order when adding
    // members.
    vesk::test::TempDir m_dir;
    std::unique_ptr<ChildProcess> m_server;
    int m_port = 0;
    // Path of the CA file the clients verify against. It comes from the server's second line with
    // --tls-dir, and from the test's own certificates otherwise.
    std::string m_ca;
};

TEST_F(PatchServerCommandTest, AnswersTheVersionRequestsWithTheRecordReadAgainEachTime) {
    StartWithTlsDir();
    // An ASSERT inside StartWithTlsDir returns from that helper alone, not from the test. This
    // check is what stops the test when the server did not come up.
    ASSERT_GT(m_port, 0);
    const std::string payload = R"({"AppId":"vesk","CurrVersion":"1.0.0"})";
    Json reply = Envelope("check_version", payload);
    EXPECT_EQ(reply.at("code"), 0);
    EXPECT_EQ(reply.at("bBuff"), R"({"state":1,"patchlist":[]})");

    const std::string changed =
        R"({"state":1,"patchlist":[{"capacity":"100000","cdnurl":"x","clientversion":"1.0.1","md5":"m"}]})";
    WriteRecord(changed);
    // The server has been running since before the record was rewritten, so getting the new text
    // proves that the file is not kept from start-up. The gray request is answered from the same
    // record.
    reply = Envelope("check_version_gray", payload);
    EXPECT_EQ(reply.at("bBuff"), changed);

    // The game server requests, as `vesk events tail` answers them.
    EXPECT_EQ(Envelope("heart_beat", "{}").at("code"), 0);
    EXPECT_EQ(Envelope("event_log", R"({"event_id":1003,"properties":"{}"})").at("code"), 0);

    // A record that is not JSON is served as it is, with a warning.
    WriteRecord("not a record");
    EXPECT_EQ(Envelope("check_version", payload).at("bBuff"), "not a record");
    // The record is gone, yet a body that is no envelope gets 400 and not 500, so the body is
    // judged before the file is opened. The unknown request name below gets 404 for the same bad
    // body.
    fs::remove(m_dir.path() / "record.json");
    const CommandResult missing =
        Curl("-o /dev/null -X POST --data x " + ShellQuote(Base() + "/api/v1/check_version"));
    EXPECT_EQ(missing.output, " 400");  // not an envelope
    const CommandResult unknown =
        Curl("-o /dev/null -X POST --data x " + ShellQuote(Base() + "/api/v1/nothing"));
    EXPECT_EQ(unknown.output, " 404");

    // The server is stopped before its output is searched, so that all it had to print is there.
    // Exit code 0 also shows that being stopped is a normal end.
    EXPECT_EQ(m_server->Stop(), 0);
    const std::string out = m_server->Stdout();
    EXPECT_NE(
        out.find(
            R"({"source":"version_server","request":"check_version","payload":{"AppId":"vesk","CurrVersion":"1.0.0"}})"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find(R"("request":"check_version_gray")"), std::string::npos) << out;
    // The uid is the 7 that kEnvelopeClient puts into each envelope. The searches are for plain
    // text, so the order of the keys in these lines is part of what is tested.
    EXPECT_NE(out.find(R"({"source":"game_server","request":"event_log","uid":7)"),
              std::string::npos)
        << out;
    // Each envelope sent above carried this token, so finding it nowhere shows that the printed
    // events leave it out.
    EXPECT_EQ(out.find("SECRET-TOKEN"), std::string::npos);
    EXPECT_NE(m_server->Stderr().find("is not a JSON object; served as it is"), std::string::npos);
}

TEST_F(PatchServerCommandTest, AVersionRequestWithoutItsRecordFileFails) {
    StartWithTlsDir();
    ASSERT_GT(m_port, 0);
    fs::remove(m_dir.path() / "record.json");
    // Python raises an error for the 500 reply and writes it to stderr. The last argument, true,
    // brings stderr into the output, where the status is looked for. Envelope would have counted
    // the non-zero exit as a test failure.
    const CommandResult run = RunCommand("python3 -c " + ShellQuote(kEnvelopeClient) + " " +
                                             ShellQuote(Base() + "/api/v1/check_version") + " " +
                                             ShellQuote(m_ca) + " '{}'",
                                         true);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("500"), std::string::npos) << run.output;
    EXPECT_NE(m_server->Stderr().find("cannot read"), std::string::npos) << m_server->Stderr();
}

TEST_F(PatchServerCommandTest, ServesFilesWithRangesAndTheRepairRecord) {
    StartWithTlsDir();
    ASSERT_GT(m_port, 0);
    const std::string archive = (m_dir.path() / "root/1.0.1.zip").string();
    const std::string bytes = ReadFile(archive);
    const fs::path got = m_dir.path() / "got.bin";

    // Both offsets count from 0 and the last one is included, as in an HTTP range. "-10" asks for
    // the last ten bytes: 100000 - 10 gives 99990, up to 99999. "999-" runs from there to the end.
    const struct {
        const char* range;
        std::size_t from;
        std::size_t to;  // inclusive
    } ranges[] = {
        {"0-0", 0, 0}, {"999-", 999, 99999}, {"50000-50009", 50000, 50009}, {"-10", 99990, 99999}};
    for (const auto& r : ranges) {
        const CommandResult run =
            Curl("-r " + std::string(r.range) + " -o " + ShellQuote(got.string()) + " " +
                 ShellQuote(Base() + "/files/1.0.1.zip"));
        EXPECT_EQ(run.output, " 206") << r.range;
        // With an inclusive end the length is to - from + 1: 50000-50009 is 10 bytes, and 0-0 is
        // one byte, not none.
        EXPECT_EQ(ReadFile(got), bytes.substr(r.from, r.to - r.from + 1)) << r.range;
    }
    CommandResult run =
        Curl("-o " + ShellQuote(got.string()) + " " + ShellQuote(Base() + "/files/1.0.1.zip"));
    EXPECT_EQ(run.output, " 200");
    EXPECT_EQ(ReadFile(got), bytes);
    EXPECT_EQ(Curl(ShellQuote(Base() + "/files/sub/readme.txt")).output, "inside\n 200");
    // The range starts at 200000, past the end of the 100000-byte archive, so no part of it can be
    // sent.
    EXPECT_EQ(Curl("-o /dev/null -r 200000- " + ShellQuote(Base() + "/files/1.0.1.zip")).output,
              " 416");

    // Nothing outside the root, however the path is written.
    fs::create_symlink(m_dir.path() / "secret.txt", m_dir.path() / "root/link.txt");
    // %2e is a dot and %2f a slash, so these try the way out in plain form, with encoded dots,
    // with encoded slashes, through a link lying in the root and as an absolute path. A missing
    // file and a folder get the same 404, so the status does not tell the cases apart.
    for (const char* path :
         {"/files/../secret.txt", "/files/%2e%2e/secret.txt", "/files/sub/..%2f..%2fsecret.txt",
          "/files/link.txt", "/files/missing.zip", "/files/sub", "/files/%2fetc%2fpasswd"}) {
        // Without --path-as-is curl would resolve "/../" itself before sending, and the server
        // would never see the path under test.
        run = Curl("--path-as-is " + ShellQuote(Base() + path));
        EXPECT_EQ(run.output.find("outside"), std::string::npos) << path;
        EXPECT_TRUE(run.output.ends_with(" 404")) << path << ": " << run.output;
    }

    // The repair record, as plain JSON, read again for each request.
    run = RunCommand("curl -s --cacert " + ShellQuote(m_ca) + " -D - " +
                     ShellQuote(Base() + "/repair"));
    // -D - prints the headers ahead of the body on the same output, so one run covers the content
    // type and, at its very end, the exact body.
    EXPECT_NE(run.output.find("application/json"), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with(R"({"state":0})")) << run.output;
    m_dir.Write("repair.json", R"({"state":1,"patchlist":[]})");
    EXPECT_EQ(Curl(ShellQuote(Base() + "/repair")).output, R"({"state":1,"patchlist":[]} 200)");
}

TEST_F(PatchServerCommandTest, KeepsItsCertificatesAndTakesGivenOnes) {
    StartWithTlsDir();
    ASSERT_GT(m_port, 0);
    const std::string ca = ReadFile(m_ca);
    // The CA is trusted for "localhost" and for 127.0.0.1 alike.
    EXPECT_EQ(Curl("-o /dev/null https://localhost:" + std::to_string(m_port) + "/repair").output,
              " 200");
    EXPECT_EQ(m_server->Stop(), 0);
    EXPECT_NE(m_server->Stderr().find("made a CA"), std::string::npos);
    // No permission bit may be left for group or others. Mode 0600 passes; 0640 would leave 0040
    // after the mask and fail.
    for (const char* key : {"tls/ca.key", "tls/server.key"}) {
        const auto mode = fs::status(m_dir.path() / key).permissions();
        EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << key;
    }
    // Each file is put in place whole: no temporary is left beside them.
    std::set<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.path() / "tls")) {
        made.insert(entry.path().filename().string());
    }
    // Comparing whole sets makes the order of the directory listing irrelevant and lets an
    // unexpected extra file fail the test as surely as a missing one.
    EXPECT_EQ(made, (std::set<std::string>{"ca.key", "ca.pem", "server.key", "server.pem"}));

    StartWithTlsDir();  // again: the same CA, so clients that trust it keep working
    ASSERT_GT(m_port, 0);
    EXPECT_EQ(ReadFile(m_ca), ca);
    EXPECT_EQ(m_server->Stderr().find("made a CA"), std::string::npos);
    EXPECT_EQ(m_server->Stop(), 0);

    // With a given certificate the test waits for one line, the address, and takes the CA from the
    // certificates it made.
    const auto certs = vesk::test::TestCertificates::Make(m_dir.path() / "given");
    m_server = Start({"--cert", certs.serverCert, "--key", certs.serverKey});
    const std::vector<std::string> lines = m_server->WaitForLines(1);
    ASSERT_EQ(lines.size(), 1u) << m_server->Stderr();
    m_port = PortOf(lines[0]);
    m_ca = certs.caCert;
    EXPECT_EQ(Curl("-o /dev/null https://localhost:" + std::to_string(m_port) + "/files/1.0.1.zip")
                  .output,
              " 200");
    // No repair record given: there is none to serve.
    EXPECT_EQ(Curl("-o /dev/null https://localhost:" + std::to_string(m_port) + "/repair").output,
              " 404");
}

TEST_F(PatchServerCommandTest, BadFlagsAreUsageErrors) {
    const std::string server = ShellQuote(vesk::test::VeskToolPath()) + " patch server --root " +
                               ShellQuote((m_dir.path() / "root").string()) + " --record r.json ";
    const auto certs = vesk::test::TestCertificates::Make(m_dir.path() / "given");
    // The four cases are no certificate at all, a certificate without its key, both sources of
    // certificates at once, and a port above 65535. Exit code 2 stands for wrong usage, and 1 for
    // a failure while doing the work.
    for (const std::string& flags :
         {std::string(), "--cert " + certs.serverCert,
          "--cert " + certs.serverCert + " --key " + certs.serverKey + " --tls-dir t",
          std::string("--tls-dir t --port 70000")}) {
        EXPECT_EQ(RunCommand(server + flags + " 2>/dev/null").exitCode, 2) << flags;
    }
    const CommandResult help = RunCommand(server + "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("6601"), std::string::npos) << help.output;
    // A key that does not belong to the certificate is a failure, not a usage error.
    EXPECT_EQ(RunCommand(server + "--cert " + certs.serverCert + " --key " + certs.untrustedKey +
                         " 2>/dev/null")
                  .exitCode,
              1);
}

// The server block of docs/, with its paths, port and certificate set,
// answers what `vesk patch publish` wrote: the version requests as POSTs,
// the repair record, the archives with ranges, each with its cache rule.
TEST_F(PatchServerCommandTest, TheDocumentedNginxServerBlockServesThePublishedFiles) {
    if (vesk::test::NginxServer::Binary().empty()) {
        GTEST_SKIP() << "nginx is not installed";
    }
    const auto certs = vesk::test::TestCertificates::Make(m_dir.path() / "given");
    const std::string root = (m_dir.path() / "root").string();
    // The block is read from the documentation itself, so an edit there that breaks the set-up
    // fails this test. The text @PORT@ stays in the block that is handed to NginxServer, and
    // port() later tells which port to ask.
    std::string block = ReadFile(fs::path(VESK_SOURCE_DIR) / "docs/nginx-patches.conf");
    for (const auto& [what, with] : std::vector<std::pair<std::string, std::string>>{
             {"listen 443 ssl;", "listen 127.0.0.1:@PORT@ ssl;"},
             {"/srv/vesk/patches/", root + "/"},
             {"/etc/vesk/tls/fullchain.pem", certs.serverCert},
             {"/etc/vesk/tls/privkey.pem", certs.serverKey}}) {
        // Replaced says nothing when it finds no match, and nginx would then be started with a
        // path or port meant for a real host.
        ASSERT_NE(block.find(what), std::string::npos) << what;
        block = Replaced(block, what, with);
    }
    // md5sum prints 32 hexadecimal digits and then the file name; the digits alone belong in the
    // record.
    const std::string md5 =
        RunCommand("md5sum " + ShellQuote(root + "/1.0.1.zip")).output.substr(0, 32);
    WriteRecord(R"({"state":1,"patchlist":[{"capacity":"100000","cdnurl":"x",)"
                R"("clientversion":"1.0.1","md5":")" +
                md5 + R"("}]})");
    ASSERT_EQ(
        RunCommand(ShellQuote(vesk::test::VeskToolPath()) + " patch publish " + ShellQuote(root) +
                   " --record " + ShellQuote((m_dir.path() / "record.json").string()))
            .exitCode,
        0);
    vesk::test::NginxServer nginx(vesk::test::NginxServer::ServerBlock{block}, root,
                                  m_dir.path() / "nginx");
    std::string error;
    ASSERT_TRUE(nginx.Start(error)) << error;
    m_ca = certs.caCert;
    m_port = nginx.port();
    const std::string base = "https://localhost:" + std::to_string(m_port);

    // The envelope client posts as a launcher does and decodes the reply.
    for (const char* request : {"check_version", "check_version_gray"}) {
        const CommandResult run =
            RunCommand("python3 -c " + ShellQuote(kEnvelopeClient) + " " +
                       ShellQuote(base + "/api/v1/" + request) + " " + ShellQuote(m_ca) + " '{}'");
        ASSERT_EQ(run.exitCode, 0) << request << ": " << run.output;
        const Json reply = Json::parse(run.output);
        EXPECT_EQ(reply.at("code"), 0);
        // Both sides are parsed before they are compared, so a difference in white space does not
        // count.
        EXPECT_EQ(Json::parse(reply.at("bBuff").get<std::string>()),
                  Json::parse(ReadFile(m_dir.path() / "record.json")));
    }
    const std::string bytes = ReadFile(m_dir.path() / "root/1.0.1.zip");
    const fs::path got = m_dir.path() / "got.bin";
    CommandResult run =
        RunCommand("curl -s --cacert " + ShellQuote(m_ca) + " -D - -r 999- -o " +
                   ShellQuote(got.string()) + " " + ShellQuote(base + "/files/1.0.1.zip"));
    EXPECT_NE(run.output.find("206"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("application/zip"), std::string::npos) << run.output;
    // An archive may be cached for a year, 365 * 86400 = 31536000 seconds, while the repair record
    // below must be checked again on each use.
    EXPECT_NE(run.output.find("max-age=31536000, immutable"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(got), bytes.substr(999));
    run = RunCommand("curl -s --cacert " + ShellQuote(m_ca) + " -D - " +
                     ShellQuote(base + "/repair"));
    EXPECT_NE(run.output.find("no-cache"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("application/json"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(R"("clientversion":"1.0.1")"), std::string::npos) << run.output;
    // Only the archives below /files/: the records are not for long caching.
    for (const char* path : {"/files/", "/files/repair.json", "/files/check_version",
                             "/files/sub/readme.txt", "/record.json"}) {
        // sub/readme.txt does exist below the root, so its 404 comes from the rules of the server
        // block and not from a missing file.
        EXPECT_EQ(Curl("-o /dev/null " + ShellQuote(base + path)).output, " 404") << path;
    }
}

// A crowd of connections that never send a request neither holds back a
// download nor stays open for ever.
TEST_F(PatchServerCommandTest, IdleConnectionsDoNotHoldBackADownload) {
    StartWithTlsDir();
    ASSERT_GT(m_port, 0);
    // The connections stay open until the end of the test, so all 100 are waiting while curl
    // downloads. A server that waited on one silent client before turning to the next would stall
    // here.
    std::vector<IdleConnection> idle;
    for (int i = 0; i < 100; ++i) {
        idle.emplace_back(m_port);
        ASSERT_TRUE(idle.back().connected()) << i;
    }
    const fs::path got = m_dir.path() / "got.bin";
    EXPECT_EQ(Curl("-o " + ShellQuote(got.string()) + " " + ShellQuote(Base() + "/files/1.0.1.zip"))
                  .output,
              " 200");
    EXPECT_EQ(ReadFile(got), ReadFile(m_dir.path() / "root/1.0.1.zip"));
    // The clients never send or close anything, so the server has to end these connections by
    // itself. The 60 s guard applies to each connection separately.
    for (const IdleConnection& connection : idle) {
        EXPECT_TRUE(connection.ClosedByServer()) << "an idle connection was kept open";
    }
}

TEST_F(PatchServerCommandTest, ARecordThatIsNotUtf8IsAnsweredWithAReason) {
    StartWithTlsDir();
    ASSERT_GT(m_port, 0);
    // The byte e9 starts a longer sequence in UTF-8, but a quote follows it, so the text is
    // invalid. Counted from 0, the C of the name is byte 30 and the bad byte is 33, the number the
    // message must give. A record that is merely not JSON is still served; this one is refused.
    WriteRecord("{\"state\":1,\"product\":{\"name\":\"Caf\xe9\"}}");
    EXPECT_EQ(Curl("-o /dev/null -X POST --data x " + ShellQuote(Base() + "/api/v1/check_version"))
                  .output,
              " 400");  // not an envelope: refused before the record is read
    const CommandResult run = RunCommand("python3 -c " + ShellQuote(kEnvelopeClient) + " " +
                                             ShellQuote(Base() + "/api/v1/check_version") + " " +
                                             ShellQuote(m_ca) + " '{}'",
                                         true);
    EXPECT_NE(run.output.find("500"), std::string::npos) << run.output;
    EXPECT_NE(m_server->Stderr().find("record.json is not UTF-8 text (byte 33)"), std::string::npos)
        << m_server->Stderr();
}

}  // namespace
