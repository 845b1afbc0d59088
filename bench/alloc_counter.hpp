#pragma once
// Counts heap allocations made through operator new, so a benchmark can report how many a
// steady-state frame or message costs.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
}
