// The demonstration scene file as the program runs it: two simulated minutes at 75 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "logic/pico_demo_runtime.hpp"
#include "logic/register.hpp"
#include "logic/two_decimals.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/frame_driver.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "xr/components.hpp"

namespace vantrel::pico {
namespace {

constexpr std::string_view kLabelStart = "Vantrel PICO Neo 2\nSIMULATED DATA - NO SENSOR\nDemo response: ";

std::string DemoSceneText() {
  std::ifstream in(VANTREL_ASSETS_DIR "/scenes/demo.json");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DemoSceneTest : public ::testing::Test {
 protected:
  DemoSceneTest() {
    RegisterLogicComponents(registry);
    xr::RegisterXrComponents(registry);
    engine.console().AddSink(&console);
  }
  ~DemoSceneTest() override { engine.console().RemoveSink(&console); }

  PicoDemoRuntime& Load(const std::string& text) {
    vorn::Scene& scene = vorn::LoadSceneText(engine, registry, text, "demo.json");
    auto* runtime = scene.FindObjectOfType<PicoDemoRuntime>();
    if (!runtime) throw std::runtime_error("the demo scene has no PicoDemoRuntime");
    return *runtime;
  }

  vorn::ComponentRegistry registry;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::CapturingSink console;
  vorn::FixedStepDriver driver{engine, clock, 75};
};

TEST_F(DemoSceneTest, TwoMinutesShowEveryRuleInTurnWithTheOrbInRange) {
  PicoDemoRuntime& runtime = Load(DemoSceneText());
  ASSERT_TRUE(runtime.Orb && runtime.Floor && runtime.StatusLabel);
  vorn::Node& orb = runtime.Orb->node();
  vorn::TextMesh& label = *runtime.StatusLabel;

  std::vector<std::string> rules;  // one entry per change of rule
  float smallest = 10, largest = 0;
  int wrongLabels = 0;
  const long long frames = driver.Run(vorn::RunLimits::Seconds(120), [&] {
    const auto& reaction = runtime.LastReaction();
    if (rules.empty() || rules.back() != reaction.ActiveRule) rules.emplace_back(reaction.ActiveRule);
    const vorn::Vector3 scale = orb.localScale();
    smallest = std::min({smallest, scale.x, scale.y, scale.z});
    largest = std::max({largest, scale.x, scale.y, scale.z});
    if (label.text() != fmt::format("{}{}", kLabelStart, TwoDecimals{reaction.Calm})) ++wrongLabels;
  });
  EXPECT_EQ(frames, 9000);
  EXPECT_EQ(engine.componentFailures(), 0);
  EXPECT_EQ(wrongLabels, 0) << label.text();

  // The orb breathes with the wave and never leaves its range.
  EXPECT_GE(smallest, 0.82f);
  EXPECT_LE(largest, 1.18f);
  EXPECT_LT(smallest, 0.97f);
  EXPECT_GT(largest, 1.08f);

  // Calm and stress each come once per wave (every 5.6 s), always with regulating in between.
  ASSERT_FALSE(rules.empty());
  EXPECT_EQ(rules.front(), "regulated_transition");
  for (size_t i = 0; i < rules.size(); ++i)
    EXPECT_EQ(rules[i] == "regulated_transition", i % 2 == 0) << "change " << i << ": " << rules[i];
  const auto count = [&](std::string_view rule) { return std::count(rules.begin(), rules.end(), rule); };
  EXPECT_GE(count("calm_expansion"), 20);
  EXPECT_GE(count("stress_support"), 20);
  EXPECT_EQ(count("idle_default"), 0);

  // The orb and floor show this frame's colours on instances of the file's materials.
  const auto& reaction = runtime.LastReaction();
  EXPECT_EQ(runtime.Orb->sharedMaterial()->color(), reaction.AccentColor);
  EXPECT_EQ(runtime.Orb->sharedMaterial()->name(), "Orb Material (Instance)");
  EXPECT_EQ(runtime.Floor->sharedMaterial()->color(), reaction.FloorColor);

  const double calm = runtime.RuleActiveSeconds("calm_expansion");
  const double stress = runtime.RuleActiveSeconds("stress_support");
  const double regulating = runtime.RuleActiveSeconds("regulated_transition");
  EXPECT_NEAR(calm + stress + regulating, 8999.0 / 75, 1e-3);
  engine.Quit();
  EXPECT_TRUE(console.Contains(fmt::format(
      "[PicoDemo] Rule active time: calm_expansion {:.2f} s, stress_support {:.2f} s, regulated_transition {:.2f} s",
      calm, stress, regulating)));
}

TEST_F(DemoSceneTest, RunsWithoutItsThreeReferences) {
  boost::json::value scene = boost::json::parse(DemoSceneText());
  for (auto& node : scene.at("nodes").as_array())
    if (auto* components = node.as_object().if_contains("components"))
      for (auto& component : components->as_array())
        if (component.at("type") == "PicoDemoRuntime") component.as_object().erase("settings");
  PicoDemoRuntime& runtime = Load(boost::json::serialize(scene));
  ASSERT_FALSE(runtime.Orb || runtime.Floor || runtime.StatusLabel);

  driver.Run(vorn::RunLimits::Seconds(20));
  EXPECT_EQ(engine.componentFailures(), 0);
  EXPECT_NE(runtime.LastReaction().ActiveRule, "idle_default");
  EXPECT_GT(runtime.RuleActiveSeconds("calm_expansion"), 0);
  // Nothing in the scene was touched.
  EXPECT_EQ(engine.scene().Find("Orb")->localScale(), vorn::Vector3(1));
  EXPECT_EQ(engine.scene().Find("StatusLabel")->GetComponent<vorn::TextMesh>()->text(),
            std::string(kLabelStart) + "0.50");
}

}  // namespace
}  // namespace vantrel::pico
