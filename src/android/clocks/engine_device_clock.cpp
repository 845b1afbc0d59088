#include <cmath>

#include "android/clocks/device_clocks.hpp"
#include "vorn/core/clock.hpp"

namespace android {
namespace {

class EngineDeviceClock final : public DeviceClock {
 public:
  EngineDeviceClock(const vorn::Clock& clock, std::int64_t epochMs, std::int64_t elapsedMs)
      : clock_(clock), start_(clock.Now()), epochMs_(epochMs), elapsedMs_(elapsedMs) {}

  std::int64_t CurrentTimeMillis() const override { return epochMs_ + SinceStartMs(); }
  std::int64_t ElapsedRealtime() const override { return elapsedMs_ + SinceStartMs(); }

 private:
  std::int64_t SinceStartMs() const {
    return static_cast<std::int64_t>(std::floor((clock_.Now() - start_) * 1000.0 + 1e-6));
  }

  const vorn::Clock& clock_;
  double start_;
  std::int64_t epochMs_;
  std::int64_t elapsedMs_;
};

}  // namespace

std::unique_ptr<DeviceClock> CreateEngineDeviceClock(const vorn::Clock& clock, std::int64_t epochMsAtStart,
                                                     std::int64_t elapsedMsAtStart) {
  return std::make_unique<EngineDeviceClock>(clock, epochMsAtStart, elapsedMsAtStart);
}

}  // namespace android
