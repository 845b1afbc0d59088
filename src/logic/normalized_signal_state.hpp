#pragma once
// The pipeline's view of one sample: calm and stress scores, each input mapped to 0..1, and
// the smoothed calm with its trend. Metric names are fixed literals, hence string views.
#include <string>
#include <string_view>

#include "logic/signal_input_mode.hpp"

namespace vantrel::quest::signals {

struct NormalizedSignalState {
  bool IsValid = false;
  SignalInputMode InputMode = SignalInputMode::Simulator;
  std::string SourceId;
  float Calm = 0;
  float Stress = 0;
  float HrNormalized = 0;
  float HrvNormalized = 0;
  float GsrNormalized = 0;
  float BreathingRegularity = 0;
  float SmoothedCalm = 0;
  float Trend = 0;  // change of SmoothedCalm caused by this sample
  std::string_view DemoMetricName;  // "regulation_score" or "calm_score"
  float DemoMetricValue = 0;

  static NormalizedSignalState SafeDefault() {
    return {false, SignalInputMode::Simulator, "none", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f,
            "regulation_score", 0.5f};
  }
};

}  // namespace vantrel::quest::signals
