#include "logic/biofeedback_logic_engine.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace vorn {
void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace vorn

namespace vantrel::quest::logic {
namespace {

using signals::NormalizedSignalState;
using vorn::Color;

NormalizedSignalState Signal(float smoothedCalm, float stress) {
  NormalizedSignalState s = NormalizedSignalState::SafeDefault();
  s.IsValid = true;
  s.SmoothedCalm = smoothedCalm;
  s.Calm = 1 - stress;
  s.Stress = stress;
  return s;
}

void ExpectColorNear(const Color& actual, const Color& expected, const char* what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-6) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-6) << what;
  EXPECT_NEAR(actual.a, expected.a, 1e-6) << what;
}

TEST(RuleSelectionTest, CalmIsTestedFirstThenStress) {
  struct Case {
    float smoothedCalm, stress;
    const char* rule;
    const char* label;
    bool warning;
  };
  const BiofeedbackRuleProfile profile;
  for (const Case& c : {Case{0.68f, 0.1f, "calm_expansion", "Calm expansion", false},
                        Case{0.679f, 0.62f, "stress_support", "Stress support", true},
                        Case{0.5f, 0.619f, "regulated_transition", "Regulating", false},
                        // A sudden stressed sample after a calm stretch: the smoothed calm wins.
                        Case{0.7f, 0.9f, "calm_expansion", "Calm expansion", false},
                        Case{0.2f, 0.3f, "regulated_transition", "Regulating", false},
                        // Stress is read from the sample, not from the smoothed calm.
                        Case{0.1f, 0.5f, "regulated_transition", "Regulating", false}}) {
    const BiofeedbackReactionState r = BiofeedbackLogicEngine::Evaluate(Signal(c.smoothedCalm, c.stress), &profile);
    EXPECT_EQ(r.ActiveRule, c.rule) << c.smoothedCalm << " / " << c.stress;
    EXPECT_EQ(r.SessionLabel, c.label) << c.smoothedCalm << " / " << c.stress;
    EXPECT_EQ(r.WarningVisible, c.warning) << c.smoothedCalm << " / " << c.stress;
  }
}

TEST(RuleSelectionTest, ThresholdsComeFromTheProfile) {
  BiofeedbackRuleProfile profile;
  profile.CalmThreshold = 0.9f;
  profile.StressThreshold = 0.3f;
  EXPECT_EQ(BiofeedbackLogicEngine::Evaluate(Signal(0.8f, 0.1f), &profile).ActiveRule, "regulated_transition");
  EXPECT_EQ(BiofeedbackLogicEngine::Evaluate(Signal(0.8f, 0.3f), &profile).ActiveRule, "stress_support");
  EXPECT_EQ(BiofeedbackLogicEngine::Evaluate(Signal(0.9f, 0.3f), &profile).ActiveRule, "calm_expansion");
}

TEST(ReactionTest, DefaultProfileAtHalfCalm) {
  const BiofeedbackRuleProfile profile;
  const BiofeedbackReactionState r = BiofeedbackLogicEngine::Evaluate(Signal(0.5f, 0.5f), &profile);
  EXPECT_FLOAT_EQ(r.Calm, 0.5f);
  EXPECT_FLOAT_EQ(r.Stress, 0.5f);
  EXPECT_FLOAT_EQ(r.Brightness, 0.785f);
  EXPECT_FLOAT_EQ(r.AtmosphereOpenness, 0.61f);
  EXPECT_FLOAT_EQ(r.ParticleIntensity, 0.62f);
  EXPECT_FLOAT_EQ(r.AudioIntensity, 0.565f);
  EXPECT_FLOAT_EQ(r.EnvironmentTension, 0.535f);
  EXPECT_FLOAT_EQ(r.OrbScale, 1.0f);
  EXPECT_FLOAT_EQ(r.NatureVitality, 0.62f);
  EXPECT_FLOAT_EQ(r.TreeSway, 0.21f);
  EXPECT_FLOAT_EQ(r.OrbGlow, 0.86f);
  ExpectColorNear(r.SkyColor, {0.42f, 0.585f, 0.72f, 1}, "sky");
  ExpectColorNear(r.AccentColor, {0.61f, 0.71f, 0.63f, 1}, "accent");
  ExpectColorNear(r.FloorColor, {0.305f, 0.33f, 0.225f, 1}, "floor");
  EXPECT_EQ(r.WarningColor, profile.WarningColor);
}

// Every field of a profile set apart from the defaults, so a field read from the wrong
// place, or a constant where the profile should be, shows.
BiofeedbackRuleProfile& Distinct(BiofeedbackRuleProfile& p) {
  float next = 0.01f;
  for (Color* c : {&p.TenseSky, &p.CalmSky, &p.TenseHorizon, &p.CalmHorizon, &p.TenseAccent, &p.CalmAccent,
                   &p.TenseFloor, &p.CalmFloor, &p.TenseGrass, &p.CalmGrass, &p.TenseTrees, &p.CalmTrees,
                   &p.TenseFog, &p.CalmFog, &p.WarningColor}) {
    *c = {next, next + 0.001f, next + 0.002f, 1 - next};
    next += 0.01f;
  }
  for (float* f : {&p.CalmBrightness, &p.StressBrightness, &p.CalmParticles, &p.StressParticles, &p.CalmAudio,
                   &p.StressAudio, &p.CalmTreeSway, &p.StressTreeSway, &p.CalmVitality, &p.StressVitality,
                   &p.CalmOrbGlow, &p.StressOrbGlow})
    *f = (next += 0.01f);
  return p;
}

class ReactionEndsTest : public ::testing::TestWithParam<bool> {
 protected:
  BiofeedbackRuleProfile defaults, distinct;
  const BiofeedbackRuleProfile& profile = GetParam() ? Distinct(distinct) : defaults;
};

TEST_P(ReactionEndsTest, NoCalmGivesTheStressedEnds) {
  const BiofeedbackReactionState r = BiofeedbackLogicEngine::Evaluate(Signal(0, 1), &profile);
  EXPECT_EQ(r.Brightness, profile.StressBrightness);
  EXPECT_EQ(r.AtmosphereOpenness, 0.22f);
  EXPECT_EQ(r.ParticleIntensity, profile.StressParticles);
  EXPECT_EQ(r.AudioIntensity, profile.StressAudio);
  EXPECT_EQ(r.EnvironmentTension, 0.95f);
  EXPECT_EQ(r.OrbScale, 0.82f);
  EXPECT_EQ(r.NatureVitality, profile.StressVitality);
  EXPECT_EQ(r.TreeSway, profile.StressTreeSway);
  EXPECT_EQ(r.OrbGlow, profile.StressOrbGlow);
  EXPECT_EQ(r.SkyColor, profile.TenseSky);
  EXPECT_EQ(r.HorizonColor, profile.TenseHorizon);
  EXPECT_EQ(r.AccentColor, profile.TenseAccent);
  EXPECT_EQ(r.FloorColor, profile.TenseFloor);
  EXPECT_EQ(r.GrassColor, profile.TenseGrass);
  EXPECT_EQ(r.TreeColor, profile.TenseTrees);
  EXPECT_EQ(r.FogColor, profile.TenseFog);
  EXPECT_EQ(r.WarningColor, profile.WarningColor);
}

TEST_P(ReactionEndsTest, FullCalmGivesTheCalmEnds) {
  const BiofeedbackReactionState r = BiofeedbackLogicEngine::Evaluate(Signal(1, 0), &profile);
  EXPECT_FLOAT_EQ(r.Brightness, profile.CalmBrightness);
  EXPECT_FLOAT_EQ(r.AtmosphereOpenness, 1);
  EXPECT_FLOAT_EQ(r.ParticleIntensity, profile.CalmParticles);
  EXPECT_FLOAT_EQ(r.AudioIntensity, profile.CalmAudio);
  EXPECT_FLOAT_EQ(r.EnvironmentTension, 0.12f);
  EXPECT_FLOAT_EQ(r.OrbScale, 1.18f);
  EXPECT_FLOAT_EQ(r.NatureVitality, profile.CalmVitality);
  EXPECT_FLOAT_EQ(r.TreeSway, profile.CalmTreeSway);
  EXPECT_FLOAT_EQ(r.OrbGlow, profile.CalmOrbGlow);
  ExpectColorNear(r.SkyColor, profile.CalmSky, "sky");
  ExpectColorNear(r.HorizonColor, profile.CalmHorizon, "horizon");
  ExpectColorNear(r.AccentColor, profile.CalmAccent, "accent");
  ExpectColorNear(r.FloorColor, profile.CalmFloor, "floor");
  ExpectColorNear(r.GrassColor, profile.CalmGrass, "grass");
  ExpectColorNear(r.TreeColor, profile.CalmTrees, "trees");
  ExpectColorNear(r.FogColor, profile.CalmFog, "fog");
  EXPECT_EQ(r.WarningColor, profile.WarningColor);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ReactionEndsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Distinct" : "Defaults"; });

TEST(ReactionTest, CalmOutsideZeroToOneInterpolatesAsClamped) {
  const BiofeedbackRuleProfile profile;
  for (auto [outside, edge] : {std::pair{-0.4f, 0.0f}, std::pair{1.6f, 1.0f}}) {
    // Same sample stress, so the rule is the same too.
    BiofeedbackReactionState r = BiofeedbackLogicEngine::Evaluate(Signal(outside, 0.5f), &profile);
    EXPECT_EQ(r.Calm, outside);
    EXPECT_FLOAT_EQ(r.Stress, 1 - outside);
    const BiofeedbackReactionState atEdge = BiofeedbackLogicEngine::Evaluate(Signal(edge, 0.5f), &profile);
    r.Calm = atEdge.Calm;
    r.Stress = atEdge.Stress;
    EXPECT_EQ(r, atEdge) << outside;
  }
}

TEST(ReactionTest, MissingProfileGivesTheSafeDefaultWhateverTheSignal) {
  for (const NormalizedSignalState& signal : {Signal(0.95f, 0.05f), Signal(0.05f, 0.95f), Signal(0.5f, 0.5f)}) {
    const BiofeedbackReactionState r = BiofeedbackLogicEngine::Evaluate(signal, nullptr);
    EXPECT_EQ(r, BiofeedbackReactionState::SafeDefault());
    EXPECT_EQ(r.ActiveRule, "idle_default");
    EXPECT_EQ(r.SessionLabel, "Idle");
    EXPECT_FALSE(r.WarningVisible);
    EXPECT_EQ(r.Calm, 0.5f);
    EXPECT_EQ(r.OrbScale, 0.95f);
    EXPECT_EQ(r.AccentColor, (Color{0.22f, 0.65f, 0.72f, 1}));
    EXPECT_EQ(r.FloorColor, (Color{0.19f, 0.2f, 0.16f, 1}));
  }
}

}  // namespace
}  // namespace vantrel::quest::logic
