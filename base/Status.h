// Status and Result<T>: the error convention of the project's own interfaces
// (the framework's managers keep the callbacks and result values their
// callers already rely on).
//
// A Status is success or a failure carrying a code (StatusCode: not found,
// invalid, corrupt, I/O error, no space, or a general failure) and a message
// written for the log ("cannot write /a/b: No space left on device"). A Result<T> holds a T on
// success and the failing Status otherwise. Both are [[nodiscard]], so every
// operation returning one must be looked at by its caller; a caller that
// deliberately ignores a failure says so with a (void) cast and a comment.
//
// Thread rule: plain values; copy freely between threads.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rt {

// What kind of failure a Status is, so that a caller can tell an absent file
// from a broken one without asking the file system a second time.
enum class StatusCode {
    Ok,
    NotFound,  // the thing asked for does not exist
    Invalid,   // the input or the request was refused as not acceptable
    Corrupt,   // stored or received data is damaged or malformed
    IoError,   // the system failed to read or write
    NoSpace,   // the disk (or the quota) is full
    Failed,    // any other failure
};

// "not found", "invalid", ...: the code's name for logs and test output.
constexpr const char* StatusCodeName(StatusCode code) {
    switch (code) {
        case StatusCode::Ok:
            return "ok";
        case StatusCode::NotFound:
            return "not found";
        case StatusCode::Invalid:
            return "invalid";
        case StatusCode::Corrupt:
            return "corrupt";
        case StatusCode::IoError:
            return "I/O error";
        case StatusCode::NoSpace:
            return "no space";
        case StatusCode::Failed:
            return "failed";
    }
    return "failed";
}

class [[nodiscard]] Status {
public:
    static Status Ok() { return Status(); }
    // A failure is a failure whatever its text: an empty message is replaced
    // by kNoMessage, so no caller can make an error that reads as success.
    // Error() is the failure that fits no narrower code.
    static Status Error(std::string message) {
        return Make(StatusCode::Failed, std::move(message));
    }
    static Status NotFound(std::string message) {
        return Make(StatusCode::NotFound, std::move(message));
    }
    static Status Invalid(std::string message) {
        return Make(StatusCode::Invalid, std::move(message));
    }
    static Status Corrupt(std::string message) {
        return Make(StatusCode::Corrupt, std::move(message));
    }
    static Status IoError(std::string message) {
        return Make(StatusCode::IoError, std::move(message));
    }
    static Status NoSpace(std::string message) {
        return Make(StatusCode::NoSpace, std::move(message));
    }
    // A failure of the given code; StatusCode::Ok makes a general failure,
    // never a success.
    static Status Make(StatusCode code, std::string message) {
        return Status(code == StatusCode::Ok ? StatusCode::Failed : code,
                      message.empty() ? std::string(kNoMessage) : std::move(message));
    }
    // The code a failed system call's errno means: ENOENT (and ENOTDIR, a
    // path through a file) not found, ENOSPC and EDQUOT no space, any other
    // an I/O error.
    static Status FromErrno(int errnum, std::string message) {
        return Make(CodeOfErrno(errnum), std::move(message));
    }
    static constexpr StatusCode CodeOfErrno(int errnum) {
        switch (errnum) {
            case ENOENT:
            case ENOTDIR:
                return StatusCode::NotFound;
            case ENOSPC:
            case EDQUOT:
                return StatusCode::NoSpace;
            default:
                return StatusCode::IoError;
        }
    }
    static constexpr const char* kNoMessage = "failed (no reason given)";

    bool ok() const { return m_code == StatusCode::Ok; }
    StatusCode code() const { return m_code; }
    bool IsNotFound() const { return m_code == StatusCode::NotFound; }
    bool IsInvalid() const { return m_code == StatusCode::Invalid; }
    bool IsCorrupt() const { return m_code == StatusCode::Corrupt; }
    bool IsIoError() const { return m_code == StatusCode::IoError; }
    bool IsNoSpace() const { return m_code == StatusCode::NoSpace; }
    // Empty on success, never empty on failure.
    const std::string& message() const { return m_message; }

    // The same failure with "<context>: " in front of its message, keeping
    // its code; a success stays a success.
    Status WithContext(std::string_view context) const {
        if (ok() || context.empty()) {
            return *this;
        }
        return Status(m_code, std::string(context) + ": " + m_message);
    }

private:
    Status() = default;
    Status(StatusCode code, std::string message) : m_code(code), m_message(std::move(message)) {}

    StatusCode m_code = StatusCode::Ok;
    std::string m_message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value)), m_status(Status::Ok()) {}  // NOLINT: implicit by design
    // REQUIRES: !status.ok(). A success given anyway becomes a general
    // failure, so a Result without a value never reads as success.
    Result(Status status)  // NOLINT: implicit by design
        : m_status(status.ok() ? Status::Error(Status::kNoMessage) : std::move(status)) {}

    bool ok() const { return m_value.has_value(); }
    const Status& status() const { return m_status; }
    // REQUIRES: ok().
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }

private:
    std::optional<T> m_value;
    Status m_status;
};

}  // namespace rt
