// RoutineRunner: the engine's routine runner. Owned by rt::Engine
// (Engine::Get().routines()); the main loop calls RunDue once per frame,
// after the update pass.
//
//   RoutineHandle h = Engine::Get().routines().Start(MyRoutine(), this);
//
// Start takes the routine's first step before it returns. Every later step
// runs from RunDue, when what the routine waits for is due (see
// runtime/Routine.h): the next frame, a point in real time, a condition or
// an asynchronous operation, or the end of a nested routine.
//
// An exception escaping a routine is caught here and reported on the console
// like one thrown by a component ("... (in Routine)"); that routine ends and
// the frame goes on.
//
// Owner: a routine started with an owner is bound to it; once the owner is
// destroyed (or its destroy requested) the routine is stopped at the next
// pass without another step, like an engine routine of a destroyed component.
//
// Re-entrancy: a step may start and stop routines, itself included. A pass
// visits only the routines present when it began; routines started during it
// wait for the next pass (their first step has already run inside Start).
// A stopped routine is never resumed again; its frame is destroyed once no
// step is running, never in the middle of one.
//
// Ownership: the runner owns every started routine until it ends or is
// stopped. Thread rule: main thread only. A warm pass allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Object.h"
#include "runtime/Routine.h"

namespace rt {

// Names a started routine; stays valid (and harmless) after the routine ended.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

class RoutineRunner {
public:
    RoutineRunner() = default;
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;
    ~RoutineRunner();

    // Starts `routine` and runs its first step now. An empty routine starts
    // nothing and yields an empty handle. `owner` may be null (no owner).
    RoutineHandle Start(Routine routine, const Object* owner = nullptr);
    // The routine is never resumed again. Unknown or ended handles: nothing.
    void Stop(RoutineHandle handle);
    // Stops every routine bound to `owner`.
    void StopAll(const Object* owner);
    // Stops every routine (the orderly quit).
    void StopEverything();

    bool IsRunning(RoutineHandle handle) const;
    std::size_t RunningCount() const;

    // Resumes the routines whose wait is due. Main loop only.
    void RunDue();

private:
    struct Entry {
        std::uint64_t id = 0;
        Routine routine;       // the top routine; owns every nested frame
        Routine::Handle leaf;  // the innermost routine, the one waiting
        WeakRef<const Object> owner;
        bool hasOwner = false;
        bool ended = false;  // finished, failed or stopped: skipped, then dropped
    };

    void Advance(Entry& entry);
    bool IsDue(Entry& entry, std::int64_t nowMicros, std::int64_t frame);
    void Report(const std::exception_ptr& error) const;
    void DropEnded();

    // unique_ptr keeps each Entry at one address while Start appends during a step.
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::uint64_t m_nextId = 1;
    int m_depth = 0;  // steps and passes in progress; ended entries are dropped at 0
};

}  // namespace rt
