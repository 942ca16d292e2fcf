#include "framework/net/AsyncStateInfo.h"

#include <curl/curl.h>
#include <unistd.h>

#include <utility>

#include "framework/net/DownloadTransfer.h"

namespace Engine::Framework::Net {

AsyncStateInfo::~AsyncStateInfo() {
    if (m_thread.joinable()) {
        RequestStop();
        m_thread.join();
    }
    // Never launched, the file is still ours: TempFileFd closes it as it goes.
}

bool AsyncStateInfo::SetResult(E_AsyncFileResult result, std::string errorInfo,
                               E_AsyncFailureKind kind) {
    std::lock_guard lock(m_SyncObj);
    E_AsyncFileResult expected = E_AsyncFileResult::None;
    if (!Result.compare_exchange_strong(expected, result, std::memory_order_acq_rel)) {
        return false;
    }
    m_errorInfo = std::move(errorInfo);
    m_failureKind = kind;
    return true;
}

E_AsyncFailureKind AsyncStateInfo::FailureKind() const {
    std::lock_guard lock(m_SyncObj);
    return m_failureKind;
}

std::string AsyncStateInfo::ErrorInfo() const {
    std::lock_guard lock(m_SyncObj);
    return m_errorInfo;
}

bool AsyncStateInfo::TryFinish() {
    E_AsyncFileRequestState expected = E_AsyncFileRequestState::Running;
    return State.compare_exchange_strong(expected, E_AsyncFileRequestState::Finish,
                                         std::memory_order_acq_rel);
}

void AsyncStateInfo::RequestStop() {
    m_stopRequested.store(true, std::memory_order_release);
    std::lock_guard lock(m_SyncObj);
    if (m_wakeHandle != nullptr) {
        curl_multi_wakeup(static_cast<CURLM*>(m_wakeHandle));
    }
}

void AsyncStateInfo::SetWakeHandle(void* multi) {
    std::lock_guard lock(m_SyncObj);
    m_wakeHandle = multi;
}

void AsyncStateInfo::Launch() {
    m_thread = std::thread([this] {
        // Nothing may leave the transfer thread: an exception here would end the
        // process, and the worker would wait for ever for its Done.
        try {
            DownloadTransfer transfer(*this);
            transfer.Run();
        } catch (const std::exception& e) {
            SetResult(E_AsyncFileResult::StreamError, Url + " " + e.what());
        } catch (...) {
            SetResult(E_AsyncFileResult::StreamError, Url + " unknown error");
        }
        // A transfer that failed to construct never took the file.
        (void)TempFileFd.Close();  // nothing was written through it
        Done.store(true, std::memory_order_release);
    });
}

void AsyncStateInfo::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace Engine::Framework::Net
