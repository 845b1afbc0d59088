#include "vorn/core/time.hpp"

#include <algorithm>

namespace vorn {

Time::Time(const Clock& clock) : clock_(clock), start_(clock.Now()) {}

void Time::BeginFrame() {
  const double now = clock_.Now() - start_;
  const double delta = begun_ ? std::max(0.0, now - unscaledTime_) : 0.0;
  if (begun_) ++frameCount_;
  begun_ = true;
  unscaledTime_ = now;
  unscaledDeltaTime_ = static_cast<float>(delta);
  deltaTime_ = std::min(static_cast<float>(delta), kMaximumDeltaTime) * timeScale_;
  scaledTime_ += deltaTime_;
}

}  // namespace vorn
