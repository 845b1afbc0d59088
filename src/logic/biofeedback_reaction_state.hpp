#pragma once
// What the scene should look like for one evaluation. Rule identifiers and captions are fixed
// literals, hence string views: copying a state never allocates.
#include <string_view>

#include "vorn/core/math.hpp"

namespace vantrel::quest::logic {

struct BiofeedbackReactionState {
  using Color = vorn::Color;

  float Calm = 0;  // smoothed calm the evaluation used
  float Stress = 0;
  float Brightness = 0;
  float AtmosphereOpenness = 0;
  float ParticleIntensity = 0;
  float AudioIntensity = 0;
  float EnvironmentTension = 0;
  float OrbScale = 0;
  float NatureVitality = 0;
  float TreeSway = 0;
  float OrbGlow = 0;
  Color SkyColor;
  Color HorizonColor;
  Color AccentColor;
  Color FloorColor;
  Color GrassColor;
  Color TreeColor;
  Color FogColor;
  Color WarningColor;
  bool WarningVisible = false;
  std::string_view ActiveRule;
  std::string_view SessionLabel;

  // The neutral look shown when there is no profile to evaluate against.
  static BiofeedbackReactionState SafeDefault();

  friend bool operator==(const BiofeedbackReactionState&, const BiofeedbackReactionState&) = default;
};

// Rule identifiers, in the order the engine tests them, then the fallback.
namespace rules {
inline constexpr std::string_view kCalmExpansion = "calm_expansion";
inline constexpr std::string_view kStressSupport = "stress_support";
inline constexpr std::string_view kRegulatedTransition = "regulated_transition";
inline constexpr std::string_view kIdleDefault = "idle_default";
}  // namespace rules

}  // namespace vantrel::quest::logic
