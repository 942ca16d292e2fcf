/*
 * Carries out one request either by reading a local file on the spot or by handing it to
 * HttpTransport. SendWebRequest copies the settings into a shared HttpExchange, and both routes
 * leave their result there. The accessors reach that result through Outcome, which stays null
 * until the done flag is set. Dispose drops the exchange, after which the object can be configured
 * and sent again.
 */
#include "runtime/WebRequest.h"

#include "base/RelativeName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/FileIo.h"
#include "runtime/Engine.h"
#include "runtime/HttpTransport.h"

namespace rt {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileScheme = "file://";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](unsigned char a, unsigned char b) {
                                                          return std::tolower(a) == std::tolower(b);
                                                      });
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The accessors return references, so the empty result needs an object that outlives the call.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

const std::vector<std::uint8_t>& EmptyBytes() {
    static const std::vector<std::uint8_t> empty;
    return empty;
}

}  // namespace

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto request = std::make_unique<WebRequest>();
    request->m_url = std::move(url);
    request->m_keepResponse = true;
    return request;
}

std::unique_ptr<WebRequest> WebRequest::GetAndWait(std::string url) {
    std::unique_ptr<WebRequest> request = Get(std::move(url));
    request->SendWebRequest();
    request->WaitForCompletion();
    return request;
}

std::unique_ptr<WebRequest> WebRequest::Create() {
    return std::unique_ptr<WebRequest>(new WebRequest());
}

WebRequest::~WebRequest() {
    Abort();
}

// A replaced header keeps its place and its first spelling: "Accept" followed by "ACCEPT" leaves
// one entry named "Accept" with the second value.
void WebRequest::SetRequestHeader(std::string name, std::string value) {
    for (auto& header : m_headers) {
        if (SameName(header.first, name)) {
            header.second = std::move(value);
            return;
        }
    }
    m_headers.emplace_back(std::move(name), std::move(value));
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
    for (const auto& header : m_headers) {
        if (SameName(header.first, name)) {
            return header.second;
        }
    }
    return {};
}

void WebRequest::SendWebRequest() {
    if (m_exchange) {
        return;
    }
    auto exchange = std::make_shared<HttpExchange>();
    exchange->url = m_url;
    exchange->method = m_method;
    exchange->body = m_upload;
    exchange->headers = m_headers;
    exchange->keepResponse = m_keepResponse;
    exchange->maxResponseBytes = m_responseLimit;
    // Stored before either route starts: the member is what marks the request as sent and what the
    // accessors read afterwards.
    m_exchange = exchange;
    // Text without "://" counts as a plain path, so the scheme test below only sees addresses that
    // name one.
    if (m_url.find("://") == std::string::npos || StartsWithNoCase(m_url, kFileScheme)) {
        ReadShippedFile(*exchange);
        return;
    }
    if (!StartsWithNoCase(m_url, "http://") && !StartsWithNoCase(m_url, "https://")) {
        exchange->Finish("Unsupported protocol");
        return;
    }
    if (m_timeoutSeconds > 0) {
        // The cast widens before multiplying; in 32-bit int the product would overflow from 2148
        // seconds on. A time-out of 5 adds 5,000,000 microseconds.
        exchange->deadlineMicros = Engine::Get().clock().NowMicros() +
                                   static_cast<std::int64_t>(m_timeoutSeconds) * 1'000'000;
    }
    HttpTransport::Get().Start(std::move(exchange));
}

void WebRequest::ReadShippedFile(HttpExchange& exchange) const {
    const std::string pathText =
        StartsWithNoCase(m_url, kFileScheme) ? m_url.substr(kFileScheme.size()) : m_url;
    std::error_code ec;
    const fs::path shipped =
        fs::weakly_canonical(Engine::Get().application().streamingAssetsPath, ec);
    // Both paths are resolved before they are compared, so ".." parts and symbolic links cannot
    // disguise a target outside the folder.
    const fs::path target = fs::weakly_canonical(pathText, ec);
    // The second call overwrites ec, so a failure to resolve the shipped folder shows up as an
    // empty path instead.
    if (ec || shipped.empty() || !IsInsideFolder(target, shipped)) {
        exchange.Finish("Access denied: only the shipped folder can be read");
        return;
    }
    // A folder also lands here, not just a missing file.
    if (!fs::is_regular_file(target, ec)) {
        exchange.responseCode = 404;
        exchange.Finish("Cannot open file");
        return;
    }
    Result<std::string> bytes = ReadWholeFile(target);
    if (!bytes.ok()) {
        exchange.Finish("Read error");
        return;
    }
    exchange.responseCode = 200;
    // Code and data are filled in before Finish, because readers may look at them as soon as the
    // exchange is done.
    if (exchange.keepResponse) {
        exchange.data.assign(bytes.value().begin(), bytes.value().end());
    }
    exchange.Finish({});
}

bool WebRequest::isDone() const {
    // The acquire load makes the exchange's plain fields, written before the flag was set, visible
    // to the thread that sees true.
    return m_exchange && m_exchange->done.load(std::memory_order_acquire);
}

void WebRequest::WaitForCompletion() const {
    if (!m_exchange) {
        return;
    }
    m_exchange->done.wait(false, std::memory_order_acquire);
}

void WebRequest::Abort() {
    // A finished exchange is left alone, so its outcome survives a late Abort or the destructor.
    if (m_exchange && !isDone()) {
        HttpTransport::Get().Abort(m_exchange);
    }
}

void WebRequest::Dispose() {
    Abort();
    m_url.clear();
    m_method = "GET";
    m_upload.clear();
    m_headers.clear();
    m_timeoutSeconds = 0;
    m_keepResponse = false;
    m_responseLimit = kDefaultResponseLimit;
    m_exchange.reset();  // the transfer thread keeps its share until it lets go
}

// Null both for a request never sent and for one still running.
const HttpExchange* WebRequest::Outcome() const {
    return isDone() ? m_exchange.get() : nullptr;
}

// Empty text alone does not mean success, since an unfinished request reads the same; succeeded()
// checks isDone() as well. The reference lasts no longer than the exchange, so Dispose ends it.
const std::string& WebRequest::error() const {
    const HttpExchange* outcome = Outcome();
    return outcome != nullptr ? outcome->error : EmptyText();
}

long WebRequest::responseCode() const {
    const HttpExchange* outcome = Outcome();
    return outcome != nullptr ? outcome->responseCode : 0;
}

const std::vector<std::uint8_t>& WebRequest::data() const {
    const HttpExchange* outcome = Outcome();
    return outcome != nullptr ? outcome->data : EmptyBytes();
}

}  // namespace rt
