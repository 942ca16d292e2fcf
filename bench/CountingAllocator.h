// Counts every allocation made through the global operator new in this
// program, so a benchmark can show that a warm hot path allocates nothing.
#pragma once

#include <cstdint>

namespace vesk::bench {

// Allocations made by operator new since the program started (all threads).
std::uint64_t AllocationCount();

// Allocations made between construction and Count().
class AllocationScope {
public:
    AllocationScope() : m_start(AllocationCount()) {}
    std::uint64_t Count() const { return AllocationCount() - m_start; }

private:
    std::uint64_t m_start;
};

}  // namespace vesk::bench
