#pragma once
// Frame time as the components read it. Values are sampled once at the start of each frame;
// `realtimeSinceStartup` reads the clock live.
#include "vorn/core/clock.hpp"

namespace vorn {

class Time {
 public:
  explicit Time(const Clock& clock);

  float time() const { return static_cast<float>(scaledTime_); }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  double unscaledTimeAsDouble() const { return unscaledTime_; }
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  int frameCount() const { return frameCount_; }
  // Seconds since the engine started, read now (not at frame start).
  double realtimeSinceStartup() const { return clock_.Now() - start_; }
  // Cap on one frame's scaled delta, so a stall does not make everything jump.
  static constexpr float kMaximumDeltaTime = 0.3333333f;

  // Called by the engine at the start of every frame.
  void BeginFrame();

 private:
  const Clock& clock_;
  double start_;
  double unscaledTime_ = 0;
  double scaledTime_ = 0;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float timeScale_ = 1;
  int frameCount_ = 0;
  bool begun_ = false;
};

}  // namespace vorn
