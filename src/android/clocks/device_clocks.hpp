#pragma once
// The device clocks a desktop run can have: what the program, the benchmarks and the tests
// register as android::DeviceClock. Implements both clocks of the interface; neither sleeps.
#include <cstdint>
#include <memory>

#include "android/device_clock.hpp"

namespace vorn {
class Clock;
}

namespace android {

// This machine's clocks.
std::unique_ptr<DeviceClock> CreateSystemDeviceClock();
// Clocks that advance with an engine clock from the given readings, so that a fixed-step run
// or a test sees wall and boot time move exactly with its frames.
std::unique_ptr<DeviceClock> CreateEngineDeviceClock(const vorn::Clock& clock, std::int64_t epochMsAtStart,
                                                     std::int64_t elapsedMsAtStart);

}  // namespace android
