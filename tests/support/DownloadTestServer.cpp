/*
 * Serves files held in memory and bends the answers as the path's ServeBehaviour says. Handle
 * records the request and copies the file and behaviour under m_mutex, then settles status and
 * headers without the lock. The body follows later, piece by piece, from a content provider that
 * can slow down, stall or break off. A stalled provider holds a server thread until ReleaseStalls,
 * so the destructor releases stalls before it stops the server and joins the listener.
 */
#include "tests/support/DownloadTestServer.h"

#include "base/ListenBacklog.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>

namespace vesk::test {
namespace {

constexpr std::size_t kChunk = 16 * 1024;

// A strong validator that changes with the content.
std::string ETagOfContent(const std::string& content) {
    // The quotes belong to the ETag syntax. std::hash is repeatable just within one run of the
    // program, which is enough here.
    return "\"" + std::to_string(std::hash<std::string>{}(content)) + "\"";
}

std::int64_t RangeStart(const std::string& range) {
    // "bytes=N-"; anything else is treated as no range.
    if (range.rfind("bytes=", 0) != 0) {
        return -1;
    }
    try {
        // stoll stops at the dash, so "bytes=100-" gives 100, and an end after the dash is
        // ignored. Missing digits or an overflow throw and count as no range.
        return std::stoll(range.substr(6));
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

DownloadTestServer::DownloadTestServer() : m_server(std::make_unique<httplib::Server>()) {
    Start();
}

DownloadTestServer::DownloadTestServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())),
      m_tls(true) {
    if (!m_server->is_valid()) {
        throw std::runtime_error("TLS test server: bad certificate or key");
    }
    Start();
}

DownloadTestServer::~DownloadTestServer() {
    ReleaseStalls();
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void DownloadTestServer::Start() {
    // The handler decides about ranges itself, so it can also get them wrong.
    m_server->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // Left in place, the parsed ranges would make httplib cut a body that Handle has already
        // cut. The Range header itself stays readable.
        const_cast<httplib::Request&>(request)
            .ranges.clear();  // the server's own object, not const
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    });
    // Binding before the thread starts makes the port known to Url as soon as the constructor
    // returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("test server: cannot bind");
    }
    rt::RaiseListenBacklog(m_port);  // several downloads connect at once
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Returning once the listener runs lets tests connect at once, and keeps the destructor's stop
    // from coming before the loop has begun.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(1));  // start-up of the listener thread
    }
}

void DownloadTestServer::AddFile(const std::string& path, std::string content) {
    std::lock_guard lock(m_mutex);
    m_files[path] = std::move(content);
}

void DownloadTestServer::SetBehaviour(const std::string& path, ServeBehaviour behaviour) {
    std::lock_guard lock(m_mutex);
    m_behaviours[path] = std::move(behaviour);
}

std::string DownloadTestServer::Url(const std::string& path) const {
    // The test certificate names "localhost"; plain transfers keep the address.
    return std::string(m_tls ? "https://localhost:" : "http://127.0.0.1:") +
           std::to_string(m_port) + path;
}

std::vector<RecordedRequest> DownloadTestServer::Requests(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> result;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(result),
                 [&](const RecordedRequest& r) { return r.path == path; });
    return result;
}

void DownloadTestServer::ReleaseStalls() {
    std::lock_guard lock(m_mutex);
    // Stays set for the life of the server, so a stall reached later ends its body without
    // waiting.
    m_releaseStalls = true;
    m_stallChanged.notify_all();
}

int DownloadTestServer::StalledCount() const {
    std::lock_guard lock(m_mutex);
    return m_stalled;
}

bool DownloadTestServer::WaitWhileStalled() {
    std::unique_lock lock(m_mutex);
    // The lock is held from here until wait gives it up, so a test that sees the count rise knows
    // this response is really waiting.
    ++m_stalled;
    m_stallChanged.wait(lock, [this] { return m_releaseStalls; });
    --m_stalled;
    return false;  // a released stall ends the body: the client sees a broken transfer
}

std::string DownloadTestServer::ETagOf(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto file = m_files.find(path);
    return file == m_files.end() ? std::string() : ETagOfContent(file->second);
}

void DownloadTestServer::Handle(const httplib::Request& request, httplib::Response& response) {
    std::string content;
    ServeBehaviour behaviour;
    int count = 0;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(
            {request.path, request.get_header_value("Range"), request.get_header_value("Accept"),
             request.get_header_value("Content-Type"), request.get_header_value("t"),
             request.version, request.get_header_value("If-Range")});
        // Counts requests for the path from the server's start, including those made before a
        // behaviour was set.
        count = ++m_requestCounts[request.path];
        const auto file = m_files.find(request.path);
        // Checked before the behaviour, so even a path that redirects or fails needs a file added
        // first.
        if (file == m_files.end()) {
            response.status = 404;
            response.set_content("<html>not found</html>", "text/html");
            return;
        }
        // A copy, so a later AddFile does not change a body already being sent.
        content = file->second;
        if (const auto it = m_behaviours.find(request.path); it != m_behaviours.end()) {
            behaviour = it->second;
        }
    }
    if (!behaviour.redirectTo.empty()) {
        response.set_redirect(behaviour.redirectTo);
        return;
    }
    // With status 503 and failFirst 2, requests 1 and 2 get the error page and request 3 gets the
    // file.
    if (behaviour.status != 0 && (behaviour.failFirst < 0 || count <= behaviour.failFirst)) {
        response.status = behaviour.status;
        response.set_content("<html>error page</html>", "text/html");
        return;
    }
    if (behaviour.corrupt && !content.empty()) {
        // XOR with a nonzero value is sure to change the byte, while the length stays the same, so
        // a size check alone cannot notice it.
        content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 0x5a);
    }
    const std::int64_t size = static_cast<std::int64_t>(content.size());
    std::int64_t start = behaviour.ignoreRange ? -1 : RangeStart(request.get_header_value("Range"));
    if (!behaviour.noValidator) {
        const std::string etag = ETagOfContent(content);
        response.set_header("ETag", etag);
        // Comes before the 416 check, so a client whose old part is longer than the new file gets
        // the whole file and not an error.
        if (request.has_header("If-Range") && request.get_header_value("If-Range") != etag) {
            start = -1;  // changed since the client's part: the whole file
        }
    }
    // A start equal to the size is already past the last byte: for 100 bytes, the highest valid
    // start is 99.
    if (start >= 0 && start >= size && size > 0) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    if (start >= 0) {
        response.status = 206;
        // Changes the header alone; the body still begins at the real start. For 1000 bytes from
        // 400 the honest header is "bytes 400-999/1000", with 600 bytes of body.
        const std::int64_t claimed = behaviour.reportedRangeStart.value_or(start);
        response.set_header("Content-Range", "bytes " + std::to_string(claimed) + "-" +
                                                 std::to_string(size - 1) + "/" +
                                                 std::to_string(size));
    } else {
        response.status = 200;
        start = 0;
    }
    // Shared with the provider, which httplib calls after Handle has returned and its locals are
    // gone.
    auto body = std::make_shared<std::string>(content.substr(static_cast<std::size_t>(start)));
    response.set_content_provider(
        body->size(), "application/octet-stream",
        [this, body, behaviour](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // Offsets count from the start of this body, not of the file: a range from 400 with
            // dropAfter 100 breaks off at file byte 500.
            if (behaviour.dropAfter && offset >= *behaviour.dropAfter) {
                return false;  // closes the connection mid-body
            }
            if (behaviour.stallAfter && offset >= *behaviour.stallAfter) {
                return WaitWhileStalled();
            }
            std::size_t chunk = std::min(length, kChunk);
            if (behaviour.dropAfter) {
                // The checks above ensure that offset is below the limit, so the subtraction
                // cannot wrap. With dropAfter 20000 the writes are at most 16384 and then 3616
                // bytes, and the next call ends the body.
                chunk = std::min(chunk, *behaviour.dropAfter - offset);
            }
            if (behaviour.stallAfter) {
                chunk = std::min(chunk, *behaviour.stallAfter - offset);
            }
            if (behaviour.bytesPerSecond > 0) {
                // One piece per 50 ms makes 20 a second, so 100000 bytes per second means pieces
                // of 5000. The minimum of 1 keeps a rate below 20 from giving empty pieces.
                chunk = std::min(chunk, std::max<std::size_t>(behaviour.bytesPerSecond / 20, 1));
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(50));  // server pacing, not a test wait
            }
            return sink.write(body->data() + offset, chunk);
        });
}

}  // namespace vesk::test

// ThreadSanitizer reports races inside the prebuilt (uninstrumented) httplib
// library's own worker pool, which it cannot see synchronise. They concern the
// test server only; our code's races are still reported.
extern "C" const char* __tsan_default_suppressions() {
    // The sanitizer's runtime finds this function by its exact name, hence the C linkage, and
    // reads one suppression per line.
    return "race:libcpp-httplib.so\n";
}
