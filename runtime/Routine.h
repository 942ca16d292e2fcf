// Routine: a step-wise routine, written as a C++20 coroutine that returns
// rt::Routine, and the waits it may co_await. The RoutineRunner
// (runtime/RoutineRunner.h) drives it: the first step runs inside
// RoutineRunner::Start, every later step on the main thread from the frame
// loop's routine pass, right after the update pass.
//
//   rt::Routine Blink(Light& light) {
//       light.On();
//       co_await rt::NextFrame();              // resumes in the next frame's routine pass
//       co_await rt::WaitForSeconds(0.5);      // real time on the runtime clock
//       co_await rt::WaitFor(*request);        // anything with isDone(), polled once per pass
//       co_await rt::WaitUntil([&] { return light.Ready(); });
//       co_await FadeOut(light);               // a nested routine, see below
//       light.Off();
//   }
//
// Nesting: co_await on a Routine runs the nested routine's first step at
// once, in the same step; the outer routine resumes, in the same step, as
// soon as the nested one has ended. A nested routine that ends without
// waiting therefore costs no frame. An exception escaping the nested routine
// is rethrown out of the co_await in the outer one. Awaiting an empty
// Routine continues at once.
//
// Ownership: a Routine owns its coroutine frame and destroys it (with every
// local and every nested routine it is awaiting) when it is destroyed. A
// routine that was never started never runs a step.
//
// Thread rule: main thread only, like the runner. A WaitUntil condition is
// called on the main thread once per routine pass while the routine waits.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace rt {

class RoutineRunner;

// What a suspended routine waits for before its next step.
enum class RoutineWait : std::uint8_t { None, NextFrame, Until, Condition, Child };

class Routine {
public:
    struct promise_type {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Nothing runs before the runner (or an awaiting routine) takes the first step.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // The frame stays until its owner destroys it, so the runner can read `exception`.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }

        RoutineWait wait = RoutineWait::None;
        std::int64_t waitFrame = 0;                  // NextFrame: the frame count when it suspended
        std::int64_t waitUntilMicros = 0;            // Until: deadline on Clock::NowMicros
        std::function<bool()> condition;             // Condition: true once it may go on
        std::coroutine_handle<promise_type> child;   // Child: the nested routine awaited
        std::coroutine_handle<promise_type> parent;  // the routine awaiting this one, if any
        std::exception_ptr exception;                // what escaped the body
    };
    using Handle = std::coroutine_handle<promise_type>;

    // The empty routine ("none").
    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(m_handle); }
    // True once the body has returned or thrown.
    bool Done() const { return m_handle && m_handle.done(); }

    // Awaiting a routine nests it (see above).
    class ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    friend class RoutineRunner;
    explicit Routine(Handle handle) : m_handle(handle) {}
    void Reset() {
        if (m_handle) {
            m_handle.destroy();
            m_handle = {};
        }
    }

    Handle m_handle;
};

class Routine::ChildAwaiter {
public:
    explicit ChildAwaiter(Routine child) : m_child(std::move(child)) {}
    bool await_ready() const noexcept { return !m_child; }
    void await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    Routine m_child;  // lives in the awaiting frame until the co_await ends
};

inline Routine::ChildAwaiter Routine::operator co_await() && {
    return ChildAwaiter(std::move(*this));
}

// Resumes at the next frame's routine pass.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes at the first routine pass at or after `seconds` of real time on the
// runtime clock have passed (the manual clock in tests). Zero or less waits
// for the next pass.
struct WaitForSeconds {
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
    double seconds;
};

// Continues at once when the condition already holds, else resumes at the
// first routine pass at which it holds. An empty condition continues at once.
// An exception thrown by the condition ends the routine as if its body threw.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}
    std::function<bool()> condition;
};

// Waits for an asynchronous operation: anything with a `bool isDone() const`.
// REQUIRES: `operation` outlives the wait.
template <typename Operation>
requires requires(const Operation& op) {
    { op.isDone() } -> std::convertible_to<bool>;
}
WaitUntil WaitFor(const Operation& operation) {
    return WaitUntil([&operation] { return operation.isDone(); });
}

}  // namespace rt
