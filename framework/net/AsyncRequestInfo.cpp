/*
 * Turns the priority and result enums into fixed names and reports a file's outcome to its
 * registered callbacks. The ToString overloads return string literals, so callers must not free
 * them, and a value outside the enum yields "Unknown".
 */
#include "framework/net/AsyncRequestInfo.h"

namespace Engine::Framework::Net {

const char* ToString(E_AsyncFilePriority priority) {
    switch (priority) {
        case E_AsyncFilePriority::None:
            return "None";
        case E_AsyncFilePriority::Normal:
            return "Normal";
        case E_AsyncFilePriority::UI:
            return "UI";
        case E_AsyncFilePriority::Scene:
            return "Scene";
        case E_AsyncFilePriority::Custom:
            return "Custom";
        default:
            return "Unknown";
    }
}

const char* ToString(E_AsyncFileResult result) {
    switch (result) {
        case E_AsyncFileResult::None:
            return "None";
        case E_AsyncFileResult::StartError:
            return "StartError";
        case E_AsyncFileResult::ResponseError:
            return "ResponseError";
        case E_AsyncFileResult::StreamError:
            return "StreamError";
        case E_AsyncFileResult::MD5Error:
            return "MD5Error";
        case E_AsyncFileResult::MoveFileError:
            return "MoveFileError";
        case E_AsyncFileResult::Timeout:
            return "Timeout";
        case E_AsyncFileResult::Interrupt:
            return "Interrupt";
        case E_AsyncFileResult::Success:
            return "Success";
        default:
            return "Unknown";
    }
}

// Passes references to the record's own Url and SaveFilePath, so the record must stay alive until
// the last callback returns. Callbacks added during the walk are not in the copy and are not
// called by it.
void AsyncRequestInfo::CallLoadCallback(E_AsyncFileResult result) const {
    // A copy: a callback may add files, which must not disturb this walk.
    const std::vector<AsyncFileLoadCallback> callbacks = LoadCallback;
    for (const auto& callback : callbacks) {
        // Calling an empty std::function would throw std::bad_function_call.
        if (callback) {
            callback(result, Url, SaveFilePath);
        }
    }
}

}  // namespace Engine::Framework::Net
