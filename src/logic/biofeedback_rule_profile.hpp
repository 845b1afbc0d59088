#pragma once
// Thresholds and the stressed and calm ends of every scene reaction. An engine object, so a
// scene can hold one as an asset; the defaults are the tuned ones.
#include "vorn/core/math.hpp"
#include "vorn/core/object.hpp"

namespace vantrel::quest::logic {

class BiofeedbackRuleProfile final : public vorn::Object {
 public:
  using Color = vorn::Color;

  BiofeedbackRuleProfile() : vorn::Object("BiofeedbackRuleProfile") {}

  float CalmThreshold = 0.68f;
  float StressThreshold = 0.62f;

  Color TenseSky{0.28f, 0.37f, 0.46f, 1};
  Color CalmSky{0.56f, 0.8f, 0.98f, 1};
  Color TenseHorizon{0.5f, 0.48f, 0.42f, 1};
  Color CalmHorizon{0.97f, 0.84f, 0.62f, 1};
  Color TenseAccent{0.76f, 0.54f, 0.3f, 1};
  Color CalmAccent{0.46f, 0.88f, 0.96f, 1};
  Color TenseFloor{0.23f, 0.24f, 0.18f, 1};
  Color CalmFloor{0.38f, 0.42f, 0.27f, 1};
  Color TenseGrass{0.26f, 0.33f, 0.19f, 1};
  Color CalmGrass{0.44f, 0.63f, 0.26f, 1};
  Color TenseTrees{0.27f, 0.34f, 0.18f, 1};
  Color CalmTrees{0.49f, 0.63f, 0.3f, 1};
  Color TenseFog{0.27f, 0.31f, 0.33f, 1};
  Color CalmFog{0.66f, 0.78f, 0.72f, 1};
  Color WarningColor{1, 0.7f, 0.28f, 1};

  float CalmBrightness = 1.15f;
  float StressBrightness = 0.42f;
  float CalmParticles = 1;
  float StressParticles = 0.24f;
  float CalmAudio = 0.85f;
  float StressAudio = 0.28f;
  float CalmTreeSway = 0.34f;
  float StressTreeSway = 0.08f;
  float CalmVitality = 1;
  float StressVitality = 0.24f;
  float CalmOrbGlow = 1.3f;
  float StressOrbGlow = 0.42f;
};

}  // namespace vantrel::quest::logic
