#pragma once
// The device's two clocks: the wall clock in Unix epoch milliseconds (UTC) and the time since
// boot, deep sleep included, in milliseconds. The program registers one in engine.services()
// as android::DeviceClock (android/clocks/ has the desktop's); the Java bridge's static clock
// calls read the same one.
#include <cstdint>

namespace android {

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual std::int64_t CurrentTimeMillis() const = 0;
  virtual std::int64_t ElapsedRealtime() const = 0;
};

}  // namespace android
