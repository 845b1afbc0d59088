#include "logic/pico_demo_runtime.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "logic/two_decimals.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/primitives.hpp"

namespace vantrel::pico {
namespace {

using quest::signals::SimulatorSignalInputSource;

class DemoRuntimeTest : public ::testing::Test {
 protected:
  DemoRuntimeTest() { engine.console().AddSink(&console); }
  ~DemoRuntimeTest() override { engine.console().RemoveSink(&console); }

  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::CapturingSink console;
  vorn::Scene& scene = engine.NewScene("demo");
  vorn::Node& demo = scene.CreateNode("Demo");

  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      clock.Advance(1.0 / 75);
      engine.Step();
    }
  }
};

TEST_F(DemoRuntimeTest, RunsWithoutReferencesAndStopsTheSimulatorWhenDestroyed) {
  const size_t assetsBefore = engine.assetCount();
  PicoDemoRuntime& runtime = demo.AddComponent<PicoDemoRuntime>();
  auto* simulator = demo.GetComponent<SimulatorSignalInputSource>();
  ASSERT_NE(simulator, nullptr);
  EXPECT_EQ(simulator->Status(), "simulator_ready");
  EXPECT_TRUE(simulator->IsConnected());

  RunFrames(600);
  EXPECT_EQ(engine.componentFailures(), 0);
  EXPECT_TRUE(simulator->Status().starts_with("sim calm=")) << simulator->Status();
  EXPECT_NE(runtime.LastReaction().ActiveRule, "idle_default");

  engine.Destroy(runtime);
  EXPECT_EQ(simulator->Status(), "simulator_stopped");
  EXPECT_FALSE(simulator->IsConnected());
  EXPECT_EQ(engine.assetCount(), assetsBefore);  // the profile went with it
}

TEST_F(DemoRuntimeTest, OrbFloorAndLabelShowTheReaction) {
  vorn::Node& orb = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "Orb");
  vorn::Node& floor = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Floor");
  vorn::TextMesh& label = scene.CreateNode("StatusLabel").AddComponent<vorn::TextMesh>();
  auto* orbRenderer = orb.GetComponent<vorn::Renderable>();
  auto* floorRenderer = floor.GetComponent<vorn::Renderable>();
  vorn::Material* shared = orbRenderer->sharedMaterial();
  const vorn::Color sharedColor = shared->color();

  // As a scene file does it: every field is set before the runtime wakes.
  engine.BeginSceneLoad();
  PicoDemoRuntime& runtime = demo.AddComponent<PicoDemoRuntime>();
  runtime.Orb = orbRenderer;
  runtime.Floor = floorRenderer;
  runtime.StatusLabel = &label;
  engine.EndSceneLoad();

  RunFrames(1);
  // Smoothing starts at 0.5 and moves 8 % of the way per frame.
  EXPECT_EQ(label.text(), "Vantrel PICO Neo 2\nSIMULATED DATA - NO SENSOR\nDemo response: 0.50");

  for (int second = 0; second < 6; ++second) {
    RunFrames(75);
    const auto& reaction = runtime.LastReaction();
    EXPECT_EQ(orb.localScale(), vorn::Vector3(reaction.OrbScale));
    EXPECT_EQ(orbRenderer->sharedMaterial()->color(), reaction.AccentColor);
    EXPECT_EQ(floorRenderer->sharedMaterial()->color(), reaction.FloorColor);
    EXPECT_EQ(label.text(), fmt::format("Vantrel PICO Neo 2\nSIMULATED DATA - NO SENSOR\nDemo response: {}",
                                        TwoDecimals{reaction.Calm}));
  }
  EXPECT_NE(label.text(), "Vantrel PICO Neo 2\nSIMULATED DATA - NO SENSOR\nDemo response: 0.50");
  // The orb and floor were given instances of their own; the shared material is untouched.
  EXPECT_NE(orbRenderer->sharedMaterial(), shared);
  EXPECT_EQ(shared->color(), sharedColor);
}

TEST_F(DemoRuntimeTest, ReportsRuleTimesWhenTheApplicationQuits) {
  PicoDemoRuntime& runtime = demo.AddComponent<PicoDemoRuntime>();
  RunFrames(1501);  // 20 s after the first frame
  const double calm = runtime.RuleActiveSeconds("calm_expansion");
  const double stress = runtime.RuleActiveSeconds("stress_support");
  const double regulating = runtime.RuleActiveSeconds("regulated_transition");
  EXPECT_GT(calm, 0);
  EXPECT_GT(stress, 0);
  EXPECT_GT(regulating, 0);
  EXPECT_NEAR(calm + stress + regulating, 20.0, 1e-3);

  engine.Quit();
  EXPECT_TRUE(console.Contains(fmt::format(
      "[PicoDemo] Rule active time: calm_expansion {:.2f} s, stress_support {:.2f} s, regulated_transition {:.2f} s",
      calm, stress, regulating)));
}

TEST(RuleActiveTimeTest, SummaryNamesTheIdleFallbackOnlyWhenItOccurred) {
  RuleActiveTime times;
  times.Add("stress_support", 1.25);
  times.Add("stress_support", 1.25);
  times.Add("made_up_rule", 3);
  EXPECT_EQ(times.Summary(), "calm_expansion 0.00 s, stress_support 2.50 s, regulated_transition 0.00 s");
  EXPECT_EQ(times.Seconds("made_up_rule"), 0);
  times.Add("idle_default", 0.5);
  EXPECT_EQ(times.Summary(),
            "calm_expansion 0.00 s, stress_support 2.50 s, regulated_transition 0.00 s, idle_default 0.50 s");
}

}  // namespace
}  // namespace vantrel::pico
