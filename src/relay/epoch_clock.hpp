#pragma once
// Wall-clock time as Unix epoch milliseconds (UTC). Relay stamps and ages come from one such
// function, so tests and tools can stamp messages deterministically.
#include <chrono>
#include <cstdint>
#include <functional>

namespace vantrel {

using EpochClock = std::function<std::int64_t()>;

inline std::int64_t SystemEpochMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vantrel
