#include "logic/biofeedback_logic_engine.hpp"

#include "vorn/core/math.hpp"

namespace vantrel::quest::logic {

BiofeedbackReactionState BiofeedbackLogicEngine::Evaluate(const signals::NormalizedSignalState& signal,
                                                          const BiofeedbackRuleProfile* profile) {
  if (!profile) return BiofeedbackReactionState::SafeDefault();
  const BiofeedbackRuleProfile& p = *profile;
  const float s = signal.SmoothedCalm;
  using vorn::Lerp;
  using vorn::math::Lerp;

  BiofeedbackReactionState r;
  // Calm is judged on the smoothed value so a single calm sample does not flip the scene;
  // stress on the raw sample so support comes at once. Calm wins when both hold.
  if (s >= p.CalmThreshold) {
    r.ActiveRule = rules::kCalmExpansion;
    r.SessionLabel = "Calm expansion";
  } else if (signal.Stress >= p.StressThreshold) {
    r.ActiveRule = rules::kStressSupport;
    r.SessionLabel = "Stress support";
    r.WarningVisible = true;
  } else {
    r.ActiveRule = rules::kRegulatedTransition;
    r.SessionLabel = "Regulating";
  }

  r.Calm = s;
  r.Stress = 1.0f - s;
  r.Brightness = Lerp(p.StressBrightness, p.CalmBrightness, s);
  r.AtmosphereOpenness = Lerp(0.22f, 1.0f, s);
  r.ParticleIntensity = Lerp(p.StressParticles, p.CalmParticles, s);
  r.AudioIntensity = Lerp(p.StressAudio, p.CalmAudio, s);
  r.EnvironmentTension = Lerp(0.95f, 0.12f, s);
  r.OrbScale = Lerp(0.82f, 1.18f, s);
  r.NatureVitality = Lerp(p.StressVitality, p.CalmVitality, s);
  r.TreeSway = Lerp(p.StressTreeSway, p.CalmTreeSway, s);
  r.OrbGlow = Lerp(p.StressOrbGlow, p.CalmOrbGlow, s);
  r.SkyColor = Lerp(p.TenseSky, p.CalmSky, s);
  r.HorizonColor = Lerp(p.TenseHorizon, p.CalmHorizon, s);
  r.AccentColor = Lerp(p.TenseAccent, p.CalmAccent, s);
  r.FloorColor = Lerp(p.TenseFloor, p.CalmFloor, s);
  r.GrassColor = Lerp(p.TenseGrass, p.CalmGrass, s);
  r.TreeColor = Lerp(p.TenseTrees, p.CalmTrees, s);
  r.FogColor = Lerp(p.TenseFog, p.CalmFog, s);
  r.WarningColor = p.WarningColor;
  return r;
}

}  // namespace vantrel::quest::logic
