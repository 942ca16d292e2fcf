/*
 * Keeps the started routines in a list and moves each one on until it waits again or ends. Start
 * and RunDue both go through Advance, which resumes the innermost routine of a nested chain;
 * RunDue first asks IsDue whether the recorded wait is over. Stopping and finishing only mark an
 * entry as ended, and DropEnded frees marked entries. Since steps, conditions and destructors may
 * call back in, m_depth counts the calls in progress and entries are freed only when it is back at
 * 0.
 */
#include "runtime/RoutineRunner.h"

#include <algorithm>
#include <exception>

#include "runtime/Engine.h"
#include "runtime/World.h"

namespace rt {

RoutineRunner::~RoutineRunner() = default;

RoutineHandle RoutineRunner::Start(Routine routine, const Object* owner) {
    if (!routine) {
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = m_nextId++;
    // Read before the move on the next line, which leaves `routine` empty.
    entry->leaf = routine.m_handle;
    entry->routine = std::move(routine);
    entry->owner = WeakRef<const Object>(owner);
    entry->hasOwner = owner != nullptr;
    Entry& started = *entry;
    // Copied out now because a routine that ends in its first step is freed by DropEnded below,
    // and `started` then dangles.
    const RoutineHandle handle{started.id};
    m_entries.push_back(std::move(entry));
    Advance(started);
    if (m_depth == 0) {
        DropEnded();
    }
    return handle;
}

// Walks the chain in one step: if A awaits B and B ends without waiting, the loop resumes A, then
// B, then A again, with no pass in between.
void RoutineRunner::Advance(Entry& entry) {
    ++m_depth;
    Routine::Handle step = entry.leaf;
    const Routine::Handle top = entry.routine.m_handle;
    while (!entry.ended) {
        step.resume();
        if (entry.ended) {
            break;  // stopped from inside its own step
        }
        Routine::promise_type& p = step.promise();
        // done() is tested before `wait`, which keeps its last value: a routine that ends after a
        // nested one still says Child.
        if (!step.done()) {
            if (p.wait == RoutineWait::Child) {
                step = p.child;  // the nested routine's first step, in this same step
                continue;
            }
            entry.leaf = step;
            break;
        }
        if (step == top) {
            if (p.exception) {
                Report(p.exception);
            }
            entry.ended = true;
            break;
        }
        // A nested routine ended: its parent goes on in the same step (and
        // rethrows the nested routine's error, if any, out of its co_await).
        step = p.parent;
    }
    --m_depth;
}

bool RoutineRunner::IsDue(Entry& entry, std::int64_t nowMicros, std::int64_t frame) {
    Routine::promise_type& p = entry.leaf.promise();
    switch (p.wait) {
        case RoutineWait::NextFrame:
            // Strictly greater: a routine that suspended in frame 7 is not due in a pass of frame
            // 7, but is in frame 8.
            return frame > p.waitFrame;
        case RoutineWait::Until:
            return nowMicros >= p.waitUntilMicros;
        case RoutineWait::Condition: {
            if (!p.condition) {
                return true;
            }
            ++m_depth;  // the condition is caller code: it may start or stop routines
            bool due = false;
            try {
                due = p.condition();
            } catch (...) {
                Report(std::current_exception());
                entry.ended = true;
            }
            --m_depth;
            // The condition may have stopped its own routine, so a true result alone is not enough
            // to resume it.
            return due && !entry.ended;
        }
        case RoutineWait::None:
        case RoutineWait::Child:
        default:
            return true;
    }
}

void RoutineRunner::RunDue() {
    if (m_entries.empty()) {
        return;
    }
    Engine& engine = Engine::Get();
    // Time and frame are read once, so every routine in the pass is judged against the same
    // moment, however long earlier steps took.
    const std::int64_t nowMicros = engine.clock().NowMicros();
    const std::int64_t frame = engine.clock().FrameCount();
    ++m_depth;
    // Only the routines present when the pass began; Start appends behind them.
    const std::size_t count = m_entries.size();
    // Goes by index because Start may grow the vector during a step, which would invalidate
    // iterators.
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *m_entries[i];
        if (entry.ended) {
            continue;
        }
        // hasOwner tells a routine started without an owner, which runs on, from one whose owner
        // is gone.
        if (entry.hasOwner && entry.owner.Get() == nullptr) {
            entry.ended = true;
            continue;
        }
        if (IsDue(entry, nowMicros, frame)) {
            Advance(entry);
        }
    }
    --m_depth;
    if (m_depth == 0) {
        DropEnded();
    }
}

void RoutineRunner::Stop(RoutineHandle handle) {
    if (!handle) {
        return;
    }
    for (auto& entry : m_entries) {
        if (entry->id == handle.id) {
            entry->ended = true;
            break;
        }
    }
    if (m_depth == 0) {
        DropEnded();
    }
}

void RoutineRunner::StopAll(const Object* owner) {
    for (auto& entry : m_entries) {
        // Routines without an owner are left alone, even when `owner` is null.
        if (entry->hasOwner && entry->owner.Is(owner)) {
            entry->ended = true;
        }
    }
    if (m_depth == 0) {
        DropEnded();
    }
}

void RoutineRunner::StopEverything() {
    for (auto& entry : m_entries) {
        entry->ended = true;
    }
    if (m_depth == 0) {
        DropEnded();
    }
}

// An entry marked as ended counts as not running at once, even while it is still in the list.
bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    return handle && std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
               return entry->id == handle.id && !entry->ended;
           });
}

std::size_t RoutineRunner::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                                  [](const auto& entry) { return !entry->ended; }));
}

void RoutineRunner::Report(const std::exception_ptr& error) const {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        World::ReportException("Routine", e.what());
    } catch (...) {
        World::ReportException("Routine", "unknown exception");
    }
}

void RoutineRunner::DropEnded() {
    // Destroying a frame runs destructors of its locals, which may start or
    // stop routines: take the ended entries out before destroying them.
    while (true) {
        // The stable partition keeps the survivors in start order, which is the order RunDue steps
        // them in.
        auto firstEnded = std::stable_partition(m_entries.begin(), m_entries.end(),
                                                [](const auto& entry) { return !entry->ended; });
        if (firstEnded == m_entries.end()) {
            return;
        }
        std::vector<std::unique_ptr<Entry>> ended(std::make_move_iterator(firstEnded),
                                                  std::make_move_iterator(m_entries.end()));
        m_entries.erase(firstEnded, m_entries.end());
        // Raised so that a Start or Stop from a destructor doesn't enter DropEnded again; the next
        // round of the loop collects whatever ended meanwhile.
        ++m_depth;
        ended.clear();
        --m_depth;
    }
}

}  // namespace rt
