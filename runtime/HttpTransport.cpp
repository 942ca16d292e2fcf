/*
 * Runs HTTP requests for other threads on one background thread over a libcurl multi handle. Start
 * queues an exchange; Run takes the queue, gives each exchange a Transfer with its own easy
 * handle, drives them together and publishes each outcome through Finish. The queue and the flags
 * that wake or stop the thread are shared under m_mutex, while the running transfers live in a
 * local of Run and need no lock. A transfer ends by completing or failing, by an abort or
 * deadline, or by Shutdown.
 */
#include "runtime/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "base/CurlSetup.h"
#include "runtime/Engine.h"
#include "base/HttpSettings.h"
#include "base/NoDestructor.h"

namespace rt {
namespace {

constexpr char kEmptyBody[] = "";

// One running exchange and the libcurl handles that carry it.
struct Transfer {
    std::shared_ptr<HttpExchange> exchange;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string extraCaFile;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;  // the body passed maxResponseBytes: the transfer was stopped

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    // libcurl wants this order: the easy handle leaves the multi handle before its cleanup, and
    // the header list is freed last because the easy handle points to it without a copy.
    ~Transfer() {
        if (easy != nullptr) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headers);
    }
};

// libcurl calls this for each piece of the body, inside curl_multi_perform. Returning n accepts
// the piece; a smaller count makes libcurl fail the transfer. With keepResponse false the bytes
// are accepted and dropped.
std::size_t OnBody(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (transfer->exchange->keepResponse) {
        auto& data = transfer->exchange->data;
        const std::size_t limit = transfer->exchange->maxResponseBytes;
        // Compares with the room left instead of adding sizes, which could overflow. With a limit
        // of 100 and 90 bytes held the room is 10: a piece of 10 fits, one of 11 is refused.
        if (limit != 0 && n > limit - std::min(limit, data.size())) {
            // Stopped here, not after the whole body: memory stays bounded by the limit.
            transfer->tooLarge = true;
            return 0;
        }
        data.insert(data.end(), reinterpret_cast<const std::uint8_t*>(bytes),
                    reinterpret_cast<const std::uint8_t*>(bytes) + n);
    }
    return n;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

bool HasHeader(const HttpExchange& exchange, std::string_view name) {
    return std::any_of(exchange.headers.begin(), exchange.headers.end(), [&](const auto& header) {
        return header.first.size() == name.size() &&
               std::equal(name.begin(), name.end(), header.first.begin(),
                          [](unsigned char a, unsigned char b) {
                              return std::tolower(a) == std::tolower(b);
                          });
    });
}

// Builds the header list; false when a header would break the request framing.
bool BuildHeaders(Transfer& transfer) {
    const HttpExchange& exchange = *transfer.exchange;
    for (const auto& [name, value] : exchange.headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
            name.find(':') != std::string::npos) {
            return false;
        }
        // "Name;" is curl's spelling of a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer.headers = curl_slist_append(transfer.headers, line.c_str());
    }
    if (!HasHeader(exchange, "Expect")) {
        // No "100-continue" round trip before a body: servers answer at once.
        transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    }
    return true;
}

bool SetMethod(CURL* easy, HttpExchange& exchange) {
    const char* body =
        exchange.body.empty() ? kEmptyBody : reinterpret_cast<const char*>(exchange.body.data());
    const auto size = static_cast<curl_off_t>(exchange.body.size());
    // The size is passed explicitly because the body may hold zero bytes, where curl would
    // otherwise stop counting. curl does not copy the data, so exchange.body must stay unchanged
    // until the easy handle is gone.
    const auto setBody = [&] {
        // A body pointer is always given: without one curl would read the body from stdin.
        return curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size) == CURLE_OK &&
               curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body) == CURLE_OK;
    };
    if (exchange.method == "GET") {
        return curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    }
    if (exchange.method == "HEAD") {
        return curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
    }
    if (exchange.method == "POST") {
        return setBody();
    }
    // CUSTOMREQUEST replaces only the method word. A PUT with a body is sent like a POST under the
    // name PUT, and a DELETE without one like a GET.
    return curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, exchange.method.c_str()) == CURLE_OK &&
           (exchange.body.empty() || setBody());
}

// A reply that declares a longer body is refused before any of it is read.
bool SetResponseLimit(CURL* easy, const HttpExchange& exchange) {
    if (!exchange.keepResponse || exchange.maxResponseBytes == 0) {
        return true;
    }
    return curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                            static_cast<curl_off_t>(exchange.maxResponseBytes)) == CURLE_OK;
}

// Sets up the easy handle; an empty text on success, else why it cannot start.
std::string Configure(Transfer& transfer) {
    CURL* easy = transfer.easy;
    HttpExchange& exchange = *transfer.exchange;
    if (!BuildHeaders(transfer)) {
        return "Invalid request header";
    }
    CurlCommonOptions common;
    common.maxRedirects = HttpTransport::kMaxRedirects;
    common.extraCaFile = &transfer.extraCaFile;
    if (const Status status = ConfigureCurlCommon(easy, exchange.url, common); !status.ok()) {
        return status.message();
    }
    // curl keeps the header list, the Transfer and the error buffer by pointer, so they must stay
    // at the same address until cleanup. Run holds each Transfer by unique_ptr, so growth of its
    // vector does not move them.
    const bool ok = curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer) == CURLE_OK &&
                    SetMethod(easy, exchange) && SetResponseLimit(easy, exchange);
    return ok ? std::string() : std::string("libcurl refused a request option");
}

std::string FailureText(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    if (detail != nullptr && detail[0] != '\0') {
        text += ": ";
        text += detail;
    }
    return text;
}

// Drops a refused body and its memory.
void ReleaseData(HttpExchange& exchange) {
    // Swapping with an empty vector gives the capacity back; clear() would keep it allocated.
    std::vector<std::uint8_t>().swap(exchange.data);
}

}  // namespace

// error is written before the release store, so a thread that reads done as true with acquire also
// sees error, responseCode and data. After the store the transfer thread must not write the
// outcome again.
void HttpExchange::Finish(std::string errorText) {
    error = std::move(errorText);
    done.store(true, std::memory_order_release);
    done.notify_all();
}

HttpTransport& HttpTransport::Get() {
    static NoDestructor<HttpTransport> transport;
    return *transport;
}

HttpTransport::HttpTransport() {
    EnsureCurlGlobal();
    m_multi = curl_multi_init();
}

void HttpTransport::Start(std::shared_ptr<HttpExchange> exchange) {
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(exchange));
    if (!m_threadStarted) {
        m_threadStarted = true;
        m_thread = std::thread([this] { Run(); });
        // Registered after the TLS library's own exit handler (set up by
        // curl_global_init in the constructor), so it runs before it.
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit([] { HttpTransport::Get().Shutdown(); }); });
    }
    m_poked = true;
    // Run waits on m_wake when nothing is active and in curl_multi_poll otherwise. Both are
    // signalled because the caller cannot tell which one applies.
    m_wake.notify_one();
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpTransport::Abort(const std::shared_ptr<HttpExchange>& exchange) {
    // Only sets a flag; the exchange ends when Run's sweep sees it. If the transfer completes in
    // the same round, its real outcome stands and the abort has no effect.
    exchange->abortRequested.store(true, std::memory_order_release);
    Wake();
}

void HttpTransport::Shutdown() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_threadStarted) {
            return;
        }
        m_stopping = true;
        m_poked = true;
    }
    m_wake.notify_one();
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    if (m_thread.joinable()) {
        // m_mutex must not be held here: Run needs it to read m_stopping and would otherwise never
        // finish.
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    m_threadStarted = false;
    m_stopping = false;
}

void HttpTransport::Wake() {
    {
        std::lock_guard lock(m_mutex);
        m_poked = true;
    }
    m_wake.notify_one();
    curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HttpTransport::Run() {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    std::vector<std::unique_ptr<Transfer>> active;
    Clock& clock = Engine::Get().clock();
    // The local shared_ptr keeps the exchange alive while erase destroys the Transfer. Finish
    // comes last, so curl no longer points into the exchange when the sender sees done. Later
    // indexes shift down by one.
    const auto finish = [&active](std::size_t index, std::string error) {
        std::shared_ptr<HttpExchange> exchange = active[index]->exchange;
        active.erase(active.begin() +
                     static_cast<std::ptrdiff_t>(index));  // frees the handles first
        exchange->Finish(std::move(error));
    };
    for (;;) {
        std::vector<std::shared_ptr<HttpExchange>> incoming;
        bool stopping = false;
        {
            std::unique_lock lock(m_mutex);
            if (active.empty()) {
                m_wake.wait(lock, [this] { return m_poked || !m_pending.empty(); });
            }
            incoming.swap(m_pending);
            m_poked = false;
            stopping = m_stopping;
        }
        if (stopping) {
            while (!active.empty()) {
                active.back()->exchange->data.clear();
                finish(active.size() - 1, "Request aborted");
            }
            for (auto& exchange : incoming) {
                exchange->Finish("Request aborted");
            }
            return;
        }
        for (auto& exchange : incoming) {
            auto transfer = std::make_unique<Transfer>();
            transfer->exchange = exchange;
            transfer->multi = multi;
            transfer->extraCaFile = HttpSettings::extraCaFile();
            transfer->easy = curl_easy_init();
            std::string problem =
                transfer->easy == nullptr ? "Cannot create the request" : Configure(*transfer);
            if (problem.empty() && curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
                problem = "Cannot start the request";
            }
            if (!problem.empty()) {
                transfer.reset();
                exchange->Finish(std::move(problem));
                continue;
            }
            active.push_back(std::move(transfer));
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) {
                return t->easy == message->easy_handle;
            });
            if (it == active.end()) {
                continue;
            }
            // message belongs to libcurl and becomes invalid when finish removes the easy handle,
            // so what is needed from it is read before that call.
            Transfer& transfer = **it;
            std::string error;
            if (message->data.result == CURLE_OK) {
                curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE,
                                  &transfer.exchange->responseCode);
                // The transfer itself succeeded, so a kept body stays in data for the sender even
                // though error is set. A 404 gives the text "HTTP/1.1 404"; the prefix is fixed.
                if (transfer.exchange->responseCode >= 400) {
                    error = "HTTP/1.1 " + std::to_string(transfer.exchange->responseCode);
                }
            } else if (transfer.tooLarge || message->data.result == CURLE_FILESIZE_EXCEEDED) {
                // Two ways lead here: OnBody stopped the transfer, which curl reports as a write
                // error, or curl refused a declared length.
                error = std::string(kResponseTooLarge) + ": more than " +
                        std::to_string(transfer.exchange->maxResponseBytes) + " bytes";
                ReleaseData(*transfer.exchange);
            } else {
                error = FailureText(message->data.result, transfer.errorBuffer);
                ReleaseData(*transfer.exchange);
            }
            finish(static_cast<std::size_t>(it - active.begin()), std::move(error));
        }

        const std::int64_t now = clock.NowMicros();
        // Runs backwards because finish erases the entry, and the lower indexes still to come stay
        // valid. It follows the completions, so a transfer that finished in this round is not
        // timed out.
        for (std::size_t i = active.size(); i-- > 0;) {
            const HttpExchange& exchange = *active[i]->exchange;
            if (exchange.abortRequested.load(std::memory_order_acquire)) {
                active[i]->exchange->data.clear();
                finish(i, "Request aborted");
            } else if (exchange.deadlineMicros != 0 && now >= exchange.deadlineMicros) {
                active[i]->exchange->data.clear();
                finish(i, "Request timeout");
            }
        }
        if (!active.empty()) {
            // Returns early on socket activity or curl_multi_wakeup. The wait is capped at
            // kDeadlineCheckMs because deadlines follow the runtime clock, which curl does not
            // know.
            curl_multi_poll(multi, nullptr, 0, kDeadlineCheckMs, nullptr);
        }
    }
}

}  // namespace rt
