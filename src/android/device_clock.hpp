#pragma once
// The device's two clocks: the wall clock in Unix epoch milliseconds (UTC) and the time since
// boot, deep sleep included, in milliseconds. The program registers one in engine.services()
// as android::DeviceClock; the Java bridge's static clock calls read the same one.
#include <cstdint>
#include <memory>

namespace vorn {
class Clock;
}

namespace android {

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual std::int64_t CurrentTimeMillis() const = 0;
  virtual std::int64_t ElapsedRealtime() const = 0;
};

// This machine's clocks.
std::unique_ptr<DeviceClock> CreateSystemDeviceClock();
// Clocks that advance with an engine clock from the given readings, so that a fixed-step run
// or a test sees wall and boot time move exactly with its frames.
std::unique_ptr<DeviceClock> CreateEngineDeviceClock(const vorn::Clock& clock, std::int64_t epochMsAtStart,
                                                     std::int64_t elapsedMsAtStart);

}  // namespace android
