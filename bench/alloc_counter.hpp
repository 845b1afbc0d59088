#pragma once
// Counts heap allocations made through operator new, so a benchmark can report how many a
// steady-state frame or message costs.
#include <cstdint>
#include <cstdio>

namespace bench {
std::uint64_t AllocationCount();
// Those made by the calling thread alone, for a frame measured while other threads (a network
// thread, a decoder) allocate beside it.
std::uint64_t ThreadAllocationCount();

// For finding where a frame allocates: while tracing, the calling thread's allocations keep
// their call stacks (the first few since the trace started).
void StartAllocationTrace();
void StopAllocationTrace();
// Writes the kept stacks, one address a line as module+offset (for addr2line) and symbol.
void WriteAllocationTrace(std::FILE* out);
}
