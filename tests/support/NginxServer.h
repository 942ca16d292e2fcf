// NginxServer: Debian's nginx serving a folder of static files on a free
// 127.0.0.1 port, the way a CDN serves patch archives (byte ranges included),
// over plain HTTP or HTTPS.
//
// It writes its own configuration (daemon off, its own pid, log and temp
// paths) into a work folder, makes the served folder readable by nginx's
// worker user, starts nginx as a child process and stops it on destruction.
// Self-contained (no test framework), so the benchmarks can use it too.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vesk::test {

class NginxServer {
public:
    // The nginx binary, or "" when it is not installed.
    static std::string Binary();

    NginxServer(std::filesystem::path root, std::filesystem::path workDir);
    // The same, with a file of server-block directives (locations) included
    // in the server block, as a deployment's configuration would add them.
    NginxServer(std::filesystem::path root, std::filesystem::path workDir,
                std::filesystem::path serverInclude);
    // A deployment's whole `server { ... }` block (docs/nginx-patches.conf
    // with its paths set), whose listen address reads "@PORT@" where this
    // server's port goes; readiness is probed on a second, plain server
    // block, since nginx binds every listen address before it serves any.
    struct ServerBlock {
        std::string text;
    };
    NginxServer(ServerBlock block, std::filesystem::path root, std::filesystem::path workDir);
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;
    ~NginxServer();

    // Serves HTTPS with this PEM certificate and key (call before Start), as
    // a CDN the launcher accepts must; the readiness probe stays on a plain
    // port of its own.
    void UseTls(std::filesystem::path certFile, std::filesystem::path keyFile);

    // Starts nginx and waits until it accepts connections. False with a
    // reason when it cannot run here.
    bool Start(std::string& error);
    void Stop();
    int port() const { return m_port; }
    std::string Url(const std::string& relative) const;

private:
    bool StartOnce(std::string& error);

    std::filesystem::path m_root;
    std::filesystem::path m_work;
    std::filesystem::path m_include;
    std::string m_block;
    std::filesystem::path m_cert;
    std::filesystem::path m_key;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_probePort = 0;  // the port the readiness probe asks; m_port without TLS
};

}  // namespace vesk::test
