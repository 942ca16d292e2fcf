// ParallelFor: runs a body over the indices [0, count) on a few threads of
// the call's own, joined before it returns.
//
// The body receives the worker number as well as the index, so a caller can
// keep per-worker state (a held directory descriptor, one archive handle, a
// buffer) in a vector indexed by worker, without locking. Indices are handed
// out in increasing order, one at a time, so cheap and dear items balance.
//
// The threads are the call's own rather than a shared pool's: a pool that
// drops waiting tasks on quit would leave the caller waiting for items that
// never run.
//
// Thread rule: the body runs concurrently with itself on different workers
// and indices; it must not throw (catch inside and record the failure).
#pragma once

#include <cstddef>
#include <functional>
#include <limits>

namespace rt {

// The cores this process may run on (honours taskset and CPU affinity).
std::size_t UsableCores();

// How many workers to use for `jobs` items: the usable cores, at most `cap`,
// never more than the items and never fewer than one.
std::size_t WorkerCount(std::size_t jobs,
                        std::size_t cap = std::numeric_limits<std::size_t>::max());

// Runs body(worker, index) for every index in [0, count) on `workers`
// threads (this one included as worker 0). workers == 0 counts as one.
void ParallelFor(std::size_t workers, std::size_t count,
                 const std::function<void(std::size_t worker, std::size_t index)>& body);

}  // namespace rt
