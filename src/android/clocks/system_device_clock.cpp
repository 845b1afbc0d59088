#include <time.h>

#include "android/clocks/device_clocks.hpp"

namespace android {
namespace {

std::int64_t Milliseconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

class SystemDeviceClock final : public DeviceClock {
 public:
  std::int64_t CurrentTimeMillis() const override { return Milliseconds(CLOCK_REALTIME); }
  // CLOCK_BOOTTIME counts suspended time too, as elapsedRealtime does.
  std::int64_t ElapsedRealtime() const override { return Milliseconds(CLOCK_BOOTTIME); }
};

}  // namespace

std::unique_ptr<DeviceClock> CreateSystemDeviceClock() { return std::make_unique<SystemDeviceClock>(); }

}  // namespace android
