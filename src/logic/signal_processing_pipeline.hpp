#pragma once
// Turns samples into calm and stress scores and keeps an exponentially smoothed calm.
// Single precision throughout, so results match the headset build bit for bit.
#include "logic/normalized_signal_state.hpp"
#include "logic/signal_sample.hpp"

namespace vantrel::quest::signals {

class SignalProcessingPipeline {
 public:
  // Updates the smoothing state; there is no reset other than a new pipeline.
  NormalizedSignalState Process(const SignalSample& sample, SignalInputMode mode);

  // clamp01((value - min) / max(0.0001, max - min)).
  static float Normalize(float value, float min, float max);

 private:
  float _smoothedCalm = 0.5f;
  float _lastSmoothedCalm = 0.5f;
};

}  // namespace vantrel::quest::signals
