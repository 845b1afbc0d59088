#include "logic/signal_processing_pipeline.hpp"

#include <algorithm>

#include "vorn/core/math.hpp"

namespace vantrel::quest::signals {

namespace {

using vorn::math::Clamp01;

struct Weights {
  float calmScore, hrv, hrInverse, gsrInverse, breathing;
};

// The live headset already computes a regulation score, so it dominates there; other sources
// lean more on the physiological signals. Each row adds up to 1.
constexpr Weights kHeadsetLiveWeights{0.72f, 0.12f, 0.06f, 0.06f, 0.04f};
constexpr Weights kDefaultWeights{0.55f, 0.2f, 0.1f, 0.1f, 0.05f};
constexpr float kSmoothing = 0.08f;

}  // namespace

float SignalProcessingPipeline::Normalize(float value, float min, float max) {
  return Clamp01((value - min) / std::max(0.0001f, max - min));
}

NormalizedSignalState SignalProcessingPipeline::Process(const SignalSample& sample, SignalInputMode mode) {
  const bool headsetLive = mode == SignalInputMode::ExistingHeadsetLive;
  const float hrN = Normalize(sample.Hr, 52.0f, 110.0f);
  const float hrvN = Normalize(sample.Hrv, 12.0f, 95.0f);
  const float gsrN = Normalize(sample.Gsr, 200.0f, 900.0f);
  // The headset reports breathing regularity on 0..1 already.
  const float brN = headsetLive ? Clamp01(sample.Breathing) : Normalize(sample.Breathing, 0.1f, 0.9f);
  const float sourceCalm = Clamp01(sample.CalmScore);
  const Weights& w = headsetLive ? kHeadsetLiveWeights : kDefaultWeights;

  float sum = sourceCalm * w.calmScore;
  sum += hrvN * w.hrv;
  sum += (1.0f - hrN) * w.hrInverse;
  sum += (1.0f - gsrN) * w.gsrInverse;
  sum += brN * w.breathing;
  const float calm = Clamp01(sum);

  const float previous = _smoothedCalm;
  _lastSmoothedCalm = previous;
  _smoothedCalm = previous + (calm - previous) * kSmoothing;

  NormalizedSignalState state;
  state.IsValid = true;
  state.InputMode = mode;
  state.SourceId = sample.SourceId;
  state.Calm = calm;
  state.Stress = 1.0f - calm;
  state.HrNormalized = hrN;
  state.HrvNormalized = hrvN;
  state.GsrNormalized = gsrN;
  state.BreathingRegularity = brN;
  state.SmoothedCalm = _smoothedCalm;
  state.Trend = _smoothedCalm - _lastSmoothedCalm;
  state.DemoMetricName = headsetLive ? "regulation_score" : "calm_score";
  state.DemoMetricValue = headsetLive ? sourceCalm : calm;
  return state;
}

}  // namespace vantrel::quest::signals
