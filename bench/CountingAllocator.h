// Counts every allocation made through the global operator new in this
// program, and every call of the C allocator (malloc, calloc, realloc and
// the aligned forms, which operator new and C libraries such as libzip and
// zlib use), so a benchmark can show that a warm hot path allocates nothing.
#pragma once

#include <cstdint>

namespace vesk::bench {

// Allocations made by operator new since the program started (all threads).
std::uint64_t AllocationCount();

// C allocator calls since the program started (all threads), operator new's
// included.
std::uint64_t MallocCount();

// Allocations made between construction and Count().
class AllocationScope {
public:
    AllocationScope() : m_start(AllocationCount()) {}
    std::uint64_t Count() const { return AllocationCount() - m_start; }

private:
    std::uint64_t m_start;
};

// C allocator calls between construction and Count().
class MallocScope {
public:
    MallocScope() : m_start(MallocCount()) {}
    std::uint64_t Count() const { return MallocCount() - m_start; }

private:
    std::uint64_t m_start;
};

}  // namespace vesk::bench
