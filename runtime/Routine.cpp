#include "runtime/Routine.h"

#include <algorithm>
#include <cmath>

#include "runtime/Engine.h"

namespace rt {

void Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    Routine::promise_type& outer = parent.promise();
    outer.wait = RoutineWait::Child;
    outer.child = m_child.m_handle;
    m_child.m_handle.promise().parent = parent;
    // The runner sees RoutineWait::Child and takes the nested routine's first step now.
}

void Routine::ChildAwaiter::await_resume() {
    if (!m_child) {
        return;
    }
    if (std::exception_ptr error = m_child.m_handle.promise().exception) {
        std::rethrow_exception(error);
    }
}

void NextFrame::await_suspend(Routine::Handle routine) const noexcept {
    Routine::promise_type& p = routine.promise();
    p.wait = RoutineWait::NextFrame;
    p.waitFrame = Engine::Get().clock().FrameCount();
}

void WaitForSeconds::await_suspend(Routine::Handle routine) const noexcept {
    Routine::promise_type& p = routine.promise();
    p.wait = RoutineWait::Until;
    // Capped at about a century so the sum cannot overflow; NaN waits like zero.
    const double micros = seconds > 0.0 ? std::min(std::ceil(seconds * 1e6), 3.2e15) : 0.0;
    p.waitUntilMicros = Engine::Get().clock().NowMicros() + static_cast<std::int64_t>(micros);
}

void WaitUntil::await_suspend(Routine::Handle routine) {
    Routine::promise_type& p = routine.promise();
    p.wait = RoutineWait::Condition;
    p.condition = std::move(condition);
}

}  // namespace rt
