/*
 * Runs nginx as a child process on a port picked at start and waits until that very process
 * answers. StartOnce picks the ports, writes the configuration into the work folder, forks and
 * then polls a probe path for a token that is new on each attempt; Start repeats this when an
 * attempt fails. The port, the probe port and the child's pid are state shared by these steps, so
 * Url gives a usable address only after Start has returned true. A pid of -1 means that there is
 * no child to stop.
 */
#include "tests/support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vesk::test {
namespace {

// Binds to port 0 so that the kernel picks a free port, reads the number back and closes the
// socket. The port is not reserved after that. The result is 0 when bind or getsockname fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

constexpr char kProbePath[] = "/.vesk-nginx-probe";

// True when the server on the port answers the probe path with this
// server's own token: a port found free may have been taken by another
// process's server meanwhile, and accepting a connection proves nothing.
bool AnswersWithToken(int port, const std::string& token) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        // An HTTP/1.0 request without keep-alive makes the server close the connection after its
        // answer, which ends the recv loop below.
        const std::string request = std::string("GET ") + kProbePath + " HTTP/1.0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[512];
            ssize_t n = 0;
            while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
    return answer.find(token) != std::string::npos;
}

// nginx's workers run as an unprivileged user: let others read the files and
// pass through every folder above them.
void MakeReadable(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // Errors land in ec and are passed over, so a parent folder this user may not change keeps its
    // mode and the walk goes on.
    std::error_code ec;
    // For /tmp/a/www this adds the pass-through bit to www, a and tmp, and stops before the root.
    for (fs::path p = root; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
    }
    fs::permissions(root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add,
                    ec);
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        const auto add = entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec
                                              : fs::perms::others_read;
        fs::permissions(entry.path(), add, fs::perm_options::add, ec);
    }
}

constexpr char kPortMark[] = "@PORT@";

// The block with its one listen port filled in.
std::string WithPort(std::string block, int port) {
    const std::size_t at = block.find(kPortMark);
    if (at != std::string::npos) {
        // sizeof counts the terminating zero: 7 - 1 gives the 6 characters of the mark.
        block.replace(at, sizeof(kPortMark) - 1, std::to_string(port));
    }
    return block;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string NginxServer::Binary() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

NginxServer::NginxServer(std::filesystem::path root, std::filesystem::path workDir)
    : m_root(std::move(root)), m_work(std::move(workDir)) {}

NginxServer::NginxServer(std::filesystem::path root, std::filesystem::path workDir,
                         std::filesystem::path serverInclude)
    : m_root(std::move(root)), m_work(std::move(workDir)), m_include(std::move(serverInclude)) {}

NginxServer::NginxServer(ServerBlock block, std::filesystem::path root,
                         std::filesystem::path workDir)
    : m_root(std::move(root)), m_work(std::move(workDir)), m_block(std::move(block.text)) {}

NginxServer::~NginxServer() {
    Stop();
}

// With a server block of its own, the certificate set here changes only the scheme in Url; the
// block has to bring its own TLS directives.
void NginxServer::UseTls(std::filesystem::path certFile, std::filesystem::path keyFile) {
    m_cert = std::move(certFile);
    m_key = std::move(keyFile);
}

// The slash is added here, so relative starts without one: "a/b.zip", not "/a/b.zip".
std::string NginxServer::Url(const std::string& relative) const {
    return std::string(m_cert.empty() ? "http" : "https") +
           "://127.0.0.1:" + std::to_string(m_port) + "/" + relative;
}

bool NginxServer::Start(std::string& error) {
    if (Binary().empty()) {
        error = "nginx is not installed (scripts/setup installs nginx-light)";
        return false;
    }
    MakeReadable(m_root);
    // A port found free can be taken before nginx binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt picks new ports and may wait 10 s for an answer; error keeps the reason of
        // the last one.
        if (StartOnce(error)) {
            return true;
        }
    }
    return false;
}

bool NginxServer::StartOnce(std::string& error) {
    namespace fs = std::filesystem;
    m_port = FreePort();
    // With TLS or a server block of its own, the probe answers on another port.
    m_probePort = m_cert.empty() && m_block.empty() ? m_port : FreePort();
    std::string listen = "    listen 127.0.0.1:" + std::to_string(m_port) + ";\n";
    // The block itself listens on m_port, so the generated server takes only the probe port.
    if (!m_block.empty()) {
        listen = "    listen 127.0.0.1:" + std::to_string(m_probePort) + ";\n";
    } else if (!m_cert.empty()) {
        listen = "    listen 127.0.0.1:" + std::to_string(m_port) +
                 " ssl;\n"
                 "    listen 127.0.0.1:" +
                 std::to_string(m_probePort) +
                 ";\n"
                 "    ssl_certificate " +
                 m_cert.string() +
                 ";\n"
                 "    ssl_certificate_key " +
                 m_key.string() + ";\n";
    }
    // The pid and the clock count make the token differ between processes and between attempts, so
    // another server on the same port cannot pass for this one.
    const std::string token =
        "vesk-nginx-" + std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path temp = m_work / "temp";
    // nginx makes the folders named below by itself, but not the parent they share.
    fs::create_directories(temp);
    const fs::path conf = m_work / "nginx.conf";
    const fs::path errorLog = m_work / "error.log";
    {
        // The inner scope closes the stream, so the whole configuration is written out before
        // nginx reads it.
        std::ofstream out(conf);
        // "daemon off" keeps the master as the forked child itself, so m_pid stays the process to
        // wait for and to signal.
        out << "daemon off;\n"
               "worker_processes 2;\n"
               "pid "
            << (m_work / "nginx.pid").string()
            << ";\n"
               "error_log "
            << errorLog.string()
            << ";\n"
               "events { worker_connections 512; }\n"
               "http {\n"
               "  access_log off;\n"
               "  sendfile on;\n"
               "  default_type application/octet-stream;\n"
               "  client_body_temp_path "
            << (temp / "body").string()
            << ";\n"
               "  proxy_temp_path "
            << (temp / "proxy").string()
            << ";\n"
               "  fastcgi_temp_path "
            << (temp / "fastcgi").string()
            << ";\n"
               "  uwsgi_temp_path "
            << (temp / "uwsgi").string()
            << ";\n"
               "  scgi_temp_path "
            << (temp / "scgi").string()
            << ";\n"
               "  server {\n"
            << listen << "    root " << m_root.string() << ";\n"
            << (m_include.empty() ? std::string() : "    include " + m_include.string() + ";\n")
            << "    location = " << kProbePath << " { return 200 \"" << token << "\"; }\n"
            << "  }\n"
            << WithPort(m_block, m_port) << "\n}\n";
    }
    const std::string binary = Binary();
    const std::string prefix = m_work.string() + "/";
    m_pid = ::fork();
    if (m_pid == 0) {
        ::execl(binary.c_str(), binary.c_str(), "-p", prefix.c_str(), "-c", conf.c_str(), "-e",
                errorLog.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (m_pid < 0) {
        error = "fork failed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (AnswersWithToken(m_probePort, token)) {
            return true;
        }
        int status = 0;
        // WNOHANG returns at once while nginx runs. Once it has ended, this call reaps it and its
        // pid may be reused, so m_pid is reset and Stop leaves it alone.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            error = "nginx exited: " + ReadAll(errorLog);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // nginx still runs but never gave the token; it has to go before the next attempt writes the
    // same files.
    Stop();
    error = "nginx did not start listening: " + ReadAll(errorLog);
    return false;
}

void NginxServer::Stop() {
    // A second call does nothing, so the destructor may follow an explicit Stop.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);  // fast shutdown of the master and its workers
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

}  // namespace vesk::test
