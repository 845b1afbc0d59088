#include "logic/simulator_signal_input_source.hpp"

#include <chrono>
#include <cmath>
#include <iterator>
#include <numbers>

#include <fmt/format.h>

#include "logic/two_decimals.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/math.hpp"

namespace vantrel::quest::signals {

namespace {

std::int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void SimulatorSignalInputSource::InitializeSource() {
  isConnected = true;
  status = "simulator_ready";
}

void SimulatorSignalInputSource::ShutdownSource() {
  isConnected = false;
  status = "simulator_stopped";
}

bool SimulatorSignalInputSource::TryReadLatest(SignalSample& sample) {
  using vorn::math::Lerp;
  float level = ManualCalm;
  if (UseAutoWave) {
    const float t = engine().time().time();
    level = BaseCalm + std::sin(t * WaveSpeed * std::numbers::pi_v<float> * 2.0f) * WaveAmplitude;
  }
  const float c = vorn::math::Clamp01(level);

  sample.TimestampUnixMs = NowUnixMs();
  sample.Hr = Lerp(92.0f, 62.0f, c);
  sample.Hrv = Lerp(18.0f, 72.0f, c);
  sample.Gsr = Lerp(780.0f, 260.0f, c);
  sample.Breathing = Lerp(0.18f, 0.82f, c);
  sample.CalmScore = c;
  sample.SourceId = "simulator";

  // Rewritten in place every frame; the string keeps its capacity, so this does not allocate.
  status.clear();
  fmt::format_to(std::back_inserter(status), "sim calm={} stress={}", TwoDecimals{c}, TwoDecimals{1.0f - c});
  return true;
}

}  // namespace vantrel::quest::signals
