#pragma once
// Runs frames until a limit or until the scene quits. The fixed-step driver advances a manual
// clock by exactly 1/rate per frame, so a headless run is deterministic and as fast as the
// machine allows; the real-time driver paces frames against the steady clock.
#include <functional>

#include "vorn/core/clock.hpp"
#include "vorn/core/engine.hpp"

namespace vorn {

struct RunLimits {
  double seconds = 0;    // 0: no limit
  long long frames = 0;  // 0: no limit
  static RunLimits Seconds(double s) { return {s, 0}; }
  static RunLimits Frames(long long n) { return {0, n}; }
};

class FixedStepDriver {
 public:
  FixedStepDriver(Engine& engine, ManualClock& clock, double framesPerSecond);
  // Returns the number of frames run. `afterFrame` (optional) sees each finished frame.
  long long Run(const RunLimits& limits, const std::function<void()>& afterFrame = {});

 private:
  Engine& engine_;
  ManualClock& clock_;
  double step_;
};

class RealTimeDriver {
 public:
  RealTimeDriver(Engine& engine, double framesPerSecond);
  long long Run(const RunLimits& limits, const std::function<void()>& afterFrame = {});

 private:
  Engine& engine_;
  double step_;
};

}  // namespace vorn
