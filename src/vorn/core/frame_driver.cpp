#include "vorn/core/frame_driver.hpp"

#include <chrono>
#include <thread>

namespace vorn {

namespace {
bool Done(const Engine& engine, const RunLimits& limits, long long frames, double elapsed) {
  if (engine.quitRequested()) return true;
  if (limits.frames > 0 && frames >= limits.frames) return true;
  // Half a step of slack so that 10 s at 75 Hz is exactly 750 frames.
  return limits.seconds > 0 && elapsed >= limits.seconds - 1e-9;
}
}  // namespace

FixedStepDriver::FixedStepDriver(Engine& engine, ManualClock& clock, double fps)
    : engine_(engine), clock_(clock), step_(1.0 / fps) {}

long long FixedStepDriver::Run(const RunLimits& limits, const std::function<void()>& afterFrame) {
  long long frames = 0;
  while (!Done(engine_, limits, frames, frames * step_)) {
    if (frames > 0 || engine_.time().frameCount() > 0) clock_.Advance(step_);
    engine_.Step();
    ++frames;
    if (afterFrame) afterFrame();
  }
  return frames;
}

RealTimeDriver::RealTimeDriver(Engine& engine, double fps) : engine_(engine), step_(1.0 / fps) {}

long long RealTimeDriver::Run(const RunLimits& limits, const std::function<void()>& afterFrame) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto next = start;
  long long frames = 0;
  const auto step = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(step_));
  while (!Done(engine_, limits, frames, std::chrono::duration<double>(clock::now() - start).count())) {
    engine_.Step();
    ++frames;
    if (afterFrame) afterFrame();
    next += step;
    const auto now = clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;  // fell behind: do not try to catch up with a burst
  }
  return frames;
}

}  // namespace vorn
