/*
 * Turns URLs into pooled request objects and runs them in two stages. Get and Post configure a
 * request, wrap it with its callback in a record and append that to a FIFO queue; the pump pops
 * records and hands each to a coroutine that sends, waits, calls back and returns the record to
 * its pool. Immediate GETs skip both the queue and the coroutine. OnSingletonInit has to run
 * first, because the other methods dereference the pool pointers it sets.
 */
#include "framework/net/WebRequestManager.h"

#include <algorithm>
#include <exception>

#include "runtime/Engine.h"

namespace Engine::Framework::Net {
namespace {

constexpr int kPoolCapacity = 8;

}  // namespace

void WebRequestData::Dispose() {
    if (uwr) {
        uwr->Dispose();
        if (requestPool != nullptr) {
            requestPool->Store(std::move(uwr));
        }
        // Matters when requestPool is null: the request is then destroyed here instead of being
        // kept for reuse.
        uwr.reset();
    }
    callback = nullptr;
}

void WebRequestManager::OnSingletonInit() {
    webRequestDataPool = &ObjectPool<WebRequestData>::CreatePool(
        "Engine.Framework.Net.WebRequestData", kPoolCapacity, true);
    httpRequestPool = &ObjectPool<rt::WebRequest>::CreatePool("rt.WebRequest", kPoolCapacity, true);
}

std::unique_ptr<WebRequestData> WebRequestManager::GetWebRequestData() {
    std::unique_ptr<WebRequestData> record = webRequestDataPool->New();
    record->requestPool = httpRequestPool;
    return record;
}

std::unique_ptr<rt::WebRequest> WebRequestManager::GetHttpRequest() {
    std::unique_ptr<rt::WebRequest> request = httpRequestPool->New();
    request->SetTimeout(TIMEOUT);
    return request;
}

void WebRequestManager::Get(const std::string& url, WebRequestCallback callback, bool isImmediate) {
    std::unique_ptr<rt::WebRequest> request = GetHttpRequest();
    request->SetUrl(url);
    request->SetMethod("GET");
    request->SetResponseBuffer(true);
    // An immediate request stays owned by this stack frame and is never counted in m_inFlight, so
    // a callback must not keep the reference it gets.
    if (isImmediate) {
        request->SendWebRequest();
        if (callback) {
            callback(*request);  // `request` is disposed on the way out, also when this raises
        }
        return;
    }
    std::unique_ptr<WebRequestData> record = GetWebRequestData();
    record->uwr = std::move(request);
    record->callback = std::move(callback);
    // A record that has been through SendWebRequest carries isSend = true, and Dispose does not
    // clear it. Without this reset the pump would pop a reused record and drop it unsent.
    record->isSend = false;
    webRequestQueue.push_back(std::move(record));
}

void WebRequestManager::Post(const std::string& url, std::vector<std::uint8_t> data,
                             WebRequestCallback callback) {
    std::unique_ptr<WebRequestData> record = GetWebRequestData();
    record->uwr = GetHttpRequest();
    rt::WebRequest& request = *record->uwr;
    request.SetUrl(url);
    request.SetMethod("POST");
    request.SetUploadData(std::move(data));
    request.SetResponseBuffer(true);
    request.SetRequestHeader("Content-Type", "application/gzip");
    record->callback = std::move(callback);
    record->isSend = false;
    webRequestQueue.push_back(std::move(record));
}

void WebRequestManager::RealSendWebRequest() {
    if (webRequestQueue.empty()) {
        return;
    }
    // Only records queued before this pass: what a callback queues waits for the next frame.
    const std::size_t n =
        std::min(webRequestQueue.size(), static_cast<std::size_t>(REQUESTS_PER_FRAME));
    // With 130 records queued, 100 start in this frame and 30 in the next. The empty check covers
    // a callback that runs inside Start and calls the pump itself, which can drain the queue below
    // n.
    for (std::size_t i = 0; i < n && !webRequestQueue.empty(); ++i) {
        std::unique_ptr<WebRequestData> record = std::move(webRequestQueue.front());
        webRequestQueue.pop_front();
        if (!record->isSend) {
            rt::Engine::Get().routines().Start(SendWebRequest(std::move(record)), this);
        }
    }
}

// Taking the record by value puts it in the coroutine frame, which keeps request and callback
// alive across the wait.
rt::Routine WebRequestManager::SendWebRequest(std::unique_ptr<WebRequestData> request) {
    // Counted until the routine ends, however it ends (also when it is dropped unfinished).
    struct InFlight {
        std::shared_ptr<std::size_t> count;
        explicit InFlight(std::shared_ptr<std::size_t> n) : count(std::move(n)) { ++*count; }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        ~InFlight() { --*count; }
    } inFlight(m_inFlight);
    request->isSend = true;
    request->uwr->SendWebRequest();
    co_await rt::WaitFor(*request->uwr);
    std::exception_ptr failure;
    if (request->callback) {
        try {
            request->callback(*request->uwr);
        } catch (...) {
            failure = std::current_exception();  // reported by the routine runner, after the record
                                                 // is back
        }
    }
    // Stored before the rethrow, since an exception leaving earlier would destroy the record with
    // the frame instead of pooling it. The in-flight count drops only after this, so a callback
    // still sees its own request counted.
    webRequestDataPool->Store(std::move(request));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace Engine::Framework::Net
