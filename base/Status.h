// Status and Result<T>: the error convention of the project's own interfaces
// (the framework's managers keep the callbacks and result values their
// callers already rely on).
//
// A Status is success or a failure carrying a message written for the log
// ("cannot write /a/b: No space left on device"). A Result<T> holds a T on
// success and the failing Status otherwise. Both are [[nodiscard]], so every
// operation returning one must be looked at by its caller; a caller that
// deliberately ignores a failure says so with a (void) cast and a comment.
//
// Thread rule: plain values; copy freely between threads.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace rt {

class [[nodiscard]] Status {
public:
    static Status Ok() { return Status(); }
    // A failure is a failure whatever its text: an empty message is replaced
    // by kNoMessage, so no caller can make an error that reads as success.
    static Status Error(std::string message) {
        return Status(message.empty() ? std::string(kNoMessage) : std::move(message));
    }
    static constexpr const char* kNoMessage = "failed (no reason given)";

    bool ok() const { return m_ok; }
    // Empty on success, never empty on failure.
    const std::string& message() const { return m_message; }

private:
    Status() = default;
    explicit Status(std::string message) : m_ok(false), m_message(std::move(message)) {}

    bool m_ok = true;
    std::string m_message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value)), m_status(Status::Ok()) {}  // NOLINT: implicit by design
    // REQUIRES: !status.ok().
    Result(Status status) : m_status(std::move(status)) { assert(!m_status.ok()); }  // NOLINT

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
