#pragma once
// Counts heap allocations made through operator new, so a benchmark can report how many a
// steady-state frame or message costs.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
// Those made by the calling thread alone, for a frame measured while other threads (a network
// thread, a decoder) allocate beside it.
std::uint64_t ThreadAllocationCount();
}
