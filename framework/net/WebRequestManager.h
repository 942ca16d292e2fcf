// WebRequestManager: the one place through which the framework sends small
// HTTP requests whose whole response fits in memory (game and version server
// envelopes, analytics uploads, the repair record, packaged text files).
//
// Callers hand it a URL, an optional body and a completion callback. Queued
// requests are started by the per-frame pump, at most REQUESTS_PER_FRAME a
// frame, each by its own send routine (rt::Routine on the engine's runner,
// bound to the manager's object); the callback gets the finished engine
// request, from which it reads error(), responseCode() and the body. Every
// outcome (network failure, time-out after TIMEOUT seconds on the runtime
// clock, HTTP error status, rejected certificate) reaches the callback; the
// manager never retries and reports nothing itself. Certificates are always
// checked against the platform's trust (chain and host name): the runtime's
// requests offer no way to weaken that.
//
// Ownership: a queued record belongs to the queue, then to its send routine,
// then goes back to webRequestDataPool with its last request and callback
// (reuse overwrites both). The request passed to a callback is valid only
// during the call.
//
// Thread rule: main thread only; callbacks run on the main thread (inside
// the routine pass, or inside the pump for requests that end at once).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/SingletonMono.h"
#include "framework/util/ObjectPool.h"
#include "runtime/Routine.h"
#include "runtime/WebRequest.h"

namespace Engine::Framework::Net {

using WebRequestCallback = std::function<void(rt::WebRequest& request)>;

// One queued request.
class WebRequestData {
public:
    std::unique_ptr<rt::WebRequest> uwr;                // configured before queueing
    WebRequestCallback callback;                        // called once when finished; may be empty
    bool isSend = false;                                // set when sending starts
    ObjectPool<rt::WebRequest>* requestPool = nullptr;  // where Dispose returns uwr; not owned

    // Aborts and resets uwr, stores it in requestPool, clears uwr and callback.
    void Dispose();
};

class WebRequestManager : public SingletonMono<WebRequestManager> {
public:
    RT_TYPE_NAME("Engine.Framework.Net.WebRequestManager")

    static constexpr int TIMEOUT = 8;               // seconds, given to every request
    static constexpr int REQUESTS_PER_FRAME = 100;  // most queued records started per frame

    // isImmediate false: queued. isImmediate true: started at once and handed
    // to the callback before this call returns, usually before it finished
    // (the callback waits for it: WaitForCompletion or polling isDone); the
    // request is disposed when the callback returns or raises, and an error
    // raised by the callback passes on to the caller.
    void Get(const std::string& url, WebRequestCallback callback, bool isImmediate = false);
    // Queued POST of `data` as the raw body, with "Content-Type:
    // application/gzip" as the only header set, whatever the body holds.
    void Post(const std::string& url, std::vector<std::uint8_t> data, WebRequestCallback callback);

    // The per-frame pump: starts up to REQUESTS_PER_FRAME queued records.
    void RealSendWebRequest();
    // The send routine of one record.
    rt::Routine SendWebRequest(std::unique_ptr<WebRequestData> request);

    std::unique_ptr<WebRequestData> GetWebRequestData();
    // A request with the time-out set to TIMEOUT.
    std::unique_ptr<rt::WebRequest> GetHttpRequest();

    std::size_t QueuedCount() const { return webRequestQueue.size(); }
    // Requests started and not yet finished (their callbacks not yet run).
    std::size_t InFlightCount() const { return *m_inFlight; }

protected:
    void OnSingletonInit() override;
    void Update() override { RealSendWebRequest(); }

private:
    ObjectPool<WebRequestData>* webRequestDataPool =
        nullptr;  // registered pools live for the process
    ObjectPool<rt::WebRequest>* httpRequestPool = nullptr;
    std::deque<std::unique_ptr<WebRequestData>> webRequestQueue;
    // Send routines between their start and their end. Shared with them: a
    // routine may be dropped after the manager is gone.
    std::shared_ptr<std::size_t> m_inFlight = std::make_shared<std::size_t>(0);
};

}  // namespace Engine::Framework::Net
