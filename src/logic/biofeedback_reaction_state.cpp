#include "logic/biofeedback_reaction_state.hpp"

namespace vantrel::quest::logic {

BiofeedbackReactionState BiofeedbackReactionState::SafeDefault() {
  BiofeedbackReactionState s;
  s.Calm = 0.5f;
  s.Stress = 0.5f;
  s.Brightness = 0.45f;
  s.AtmosphereOpenness = 0.4f;
  s.ParticleIntensity = 0.2f;
  s.AudioIntensity = 0.15f;
  s.EnvironmentTension = 0.18f;
  s.OrbScale = 0.95f;
  s.NatureVitality = 0.25f;
  s.TreeSway = 0.08f;
  s.OrbGlow = 0.65f;
  s.SkyColor = {0.34f, 0.44f, 0.56f, 1};
  s.HorizonColor = {0.63f, 0.68f, 0.58f, 1};
  s.AccentColor = {0.22f, 0.65f, 0.72f, 1};
  s.FloorColor = {0.19f, 0.2f, 0.16f, 1};
  s.GrassColor = {0.23f, 0.3f, 0.18f, 1};
  s.TreeColor = {0.24f, 0.34f, 0.2f, 1};
  s.FogColor = {0.26f, 0.31f, 0.34f, 1};
  s.WarningColor = {0.92f, 0.68f, 0.34f, 1};
  s.WarningVisible = false;
  s.ActiveRule = rules::kIdleDefault;
  s.SessionLabel = "Idle";
  return s;
}

}  // namespace vantrel::quest::logic
