// The framework containers against their standard-library equivalents on the
// same work, printing time ratios (ours / std, lower is better), and the
// allocation counts of warm scratch-list and ring-queue cycles (expected 0).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "bench/CountingAllocator.h"
#include "framework/util/CacheList.h"
#include "framework/util/CircleQueue.h"
#include "framework/util/SortedMap.h"
#include "runtime/Vector3.h"

namespace {

using Engine::Framework::CacheList;
using Engine::Framework::CircleQueue;
using Engine::Framework::SortedMap;

// Volatile, so every store to it must really happen; the loops whose sums end up here cannot be
// optimised away.
volatile long long g_sink = 0;

// Best of several runs, in microseconds.
// Best of several runs of fn(state), each on a fresh state from setup() made outside the timing.
template <typename Setup, typename Fn>
double BestWithSetup(Setup&& setup, Fn&& fn, int runs = 7) {
    // Larger than any real duration, so the first run always replaces it.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        // Lives until the end of the iteration, after the time has been taken, so destroying the
        // state is left out of the timing just as building it is.
        auto state = setup();
        const auto start = std::chrono::steady_clock::now();
        fn(state);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Everything fn builds and destroys is inside the timing. Work that uses up its input needs
// BestWithSetup instead, since a second run here would find the input already consumed.
template <typename Fn>
double Best(Fn&& fn, int runs = 7) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// A ratio below 1 means ours is faster: 500 us against 1000 us prints 0.50.
void Report(const char* work, double ours, double baseline, const char* baselineName) {
    std::printf("%-44s ours %10.1f us  %-12s %10.1f us  ratio %5.2f\n", work, ours, baselineName,
                baseline, ours / baseline);
}

// A shuffled permutation of 0 to n - 1, so each key occurs exactly once. The fixed seed repeats
// the same order on every run of a given build.
std::vector<int> Keys(int n) {
    std::vector<int> keys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        keys[static_cast<std::size_t>(i)] = i;
    }
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void MapBenchmarks() {
    const int n = 100000;
    const std::vector<int> keys = Keys(n);
    Report("SortedMap insert 100k random keys", Best([&] {
               // A new map for each run, or later runs would overwrite existing keys instead of
               // inserting. Its destruction is timed too, on both sides alike.
               SortedMap<int, int> m;
               for (int k : keys)
                   m.Set(k, k);
               g_sink = g_sink + (m.Count());
           }),
           Best([&] {
               std::map<int, int> m;
               for (int k : keys)
                   m[k] = k;
               g_sink = g_sink + (static_cast<long long>(m.size()));
           }),
           "std::map");

    // Filled once, untimed, and shared by the lookup, walk, rank and allocation measurements
    // below, which only read them. The removal benchmark works on copies for that reason.
    SortedMap<int, int> ours;
    std::map<int, int> theirs;
    for (int k : keys) {
        ours.Set(k, k);
        theirs[k] = k;
    }
    Report("lookup 100k keys", Best([&] {
               // The values 0 to 99999 add up to 4999950000, which does not fit 32 bits.
               long long s = 0;
               for (int k : keys)
                   s += ours.Get(k);
               g_sink = g_sink + (s);
           }),
           Best([&] {
               // find is dereferenced without a check against end because every key was inserted
               // above.
               long long s = 0;
               for (int k : keys)
                   s += theirs.find(k)->second;
               g_sink = g_sink + (s);
           }),
           "std::map");
    Report("ordered walk over 100k entries", Best([&] {
               long long s = 0;
               for (const auto& [k, v] : ours)
                   s += v;
               g_sink = g_sink + (s);
           }),
           Best([&] {
               long long s = 0;
               for (const auto& [k, v] : theirs)
                   s += v;
               g_sink = g_sink + (s);
           }),
           "std::map");
    // Positional access: the order-statistics tree against walking std::map.
    Report("1000 rank lookups (KeyAt vs std::next)", Best([&] {
               long long s = 0;
               // Ranks 97 apart, from 0 to 999 × 97 = 96903. With n at 100000 the remainder never
               // wraps, so all 1000 ranks are distinct and valid.
               for (int i = 0; i < 1000; ++i)
                   s += ours.KeyAt((i * 97) % n);
               g_sink = g_sink + (s);
           }),
           Best(
               [&] {
                   // std::map iterators step one entry at a time, so these ranks cost about 48
                   // million steps per run (1000 lookups of 48451 on average). That is why this
                   // side gets 3 runs instead of 7.
                   long long s = 0;
                   for (int i = 0; i < 1000; ++i)
                       s += std::next(theirs.begin(), (i * 97) % n)->first;
                   g_sink = g_sink + (s);
               },
               3),
           "std::map");
    // Removing every key empties the map, so each run gets a full copy, made before its clock
    // starts.
    Report("remove 100k random keys",
           BestWithSetup([&] { return SortedMap<int, int>(ours); },
                         [&](SortedMap<int, int>& m) {
                             for (int k : keys)
                                 m.Remove(k);
                             g_sink = g_sink + m.Count();
                         }),
           BestWithSetup([&] { return std::map<int, int>(theirs); },
                         [&](std::map<int, int>& m) {
                             for (int k : keys)
                                 m.erase(k);
                             g_sink = g_sink + static_cast<long long>(m.size());
                         }),
           "std::map");

    // Opened after the maps are built, so only the lookups and the walk below are counted.
    vesk::bench::AllocationScope lookups;
    long long s = 0;
    for (int k : keys)
        s += ours.ContainsKey(k) ? ours.Get(k) : 0;
    for (const auto& [k, v] : ours)
        s += v;
    g_sink = g_sink + (s);
    std::printf("SortedMap warm lookups + walk: %llu allocations\n",
                static_cast<unsigned long long>(lookups.Count()));
}

void QueueBenchmarks() {
    // 2000 rounds of 500 pushes and 500 pops make the 1M pairs named in the report.
    const int rounds = 2000;
    CircleQueue<int> queue;
    // More than the 500 items a round ever holds at once.
    queue.SetQueueSize(1024);
    std::deque<int> deque;
    // Takes push and pop as non-const references, so callers pass named lambdas, not temporaries.
    // rounds needs no capture because it is a const int with a constant initialiser.
    auto cycle = [](auto& push, auto& pop) {
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < 500; ++i)
                push(i);
            for (int i = 0; i < 500; ++i)
                pop();
        }
    };
    long long s = 0;
    auto qpush = [&](int v) { queue.Push(v); };
    auto qpop = [&] { s += queue.Pop(); };
    auto dpush = [&](int v) { deque.push_back(v); };
    // pop_front returns nothing, so the front is read first to match a Pop that yields its value.
    auto dpop = [&] {
        s += deque.front();
        deque.pop_front();
    };
    // One untimed cycle each, so that storage obtained on first use is not charged to the measured
    // cycles. A cycle pops all it pushed, so each one starts from the same depth.
    cycle(qpush, qpop);  // warm
    cycle(dpush, dpop);
    Report("CircleQueue 1M push/pop (500 deep)", Best([&] { cycle(qpush, qpop); }),
           Best([&] { cycle(dpush, dpop); }), "std::deque");
    vesk::bench::AllocationScope warm;
    cycle(qpush, qpop);
    for (int v : queue)
        s += v;
    g_sink = g_sink + (s);
    std::printf("CircleQueue warm push/pop/enumerate: %llu allocations\n",
                static_cast<unsigned long long>(warm.Count()));
}

void CacheListBenchmarks() {
    CacheList<rt::Vector3> cache;
    const int frames = 20000;
    auto fill = [](std::vector<rt::Vector3>& list) {
        for (int i = 0; i < 256; ++i)
            list.push_back({static_cast<float>(i), 0, 0});
    };
    auto withCache = [&] {
        for (int f = 0; f < frames; ++f) {
            // Bound by reference: a copy would allocate every frame and leave the cached list
            // unfilled. Each Begin is paired with the End below once the list is no longer used.
            auto& list = cache.Begin(256);
            fill(list);
            g_sink = g_sink + (static_cast<long long>(list.size()));
            cache.End();
        }
    };
    auto withFreshVector = [&] {
        for (int f = 0; f < frames; ++f) {
            // Starts empty without a reserve, so growing to 256 items and freeing them again each
            // frame is the cost being compared.
            std::vector<rt::Vector3> list;
            fill(list);
            g_sink = g_sink + (static_cast<long long>(list.size()));
        }
    };
    // Runs once before the timing and the allocation count, so the list's first growth falls
    // outside both.
    withCache();
    Report("CacheList 20k frames x 256 items", Best(withCache), Best(withFreshVector),
           "new vector");
    vesk::bench::AllocationScope warm;
    withCache();
    std::printf("CacheList warm Begin/fill/End: %llu allocations\n",
                static_cast<unsigned long long>(warm.Count()));
}

}  // namespace

// Only prints: the exit code is 0 whatever the ratios and allocation counts turn out to be, so
// they have to be read from the output.
int main() {
    std::printf("containers vs standard library (best of runs; ratio = ours / baseline)\n");
    MapBenchmarks();
    QueueBenchmarks();
    CacheListBenchmarks();
    return 0;
}
