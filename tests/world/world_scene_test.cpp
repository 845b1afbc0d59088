// The authored world scene as a person meets it: its landmarks apart from the person's rig, a
// resting gaze that never leaves, and the shipped input scripts.
#include <optional>

#include <gmock/gmock.h>

#include "relay/register.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "world/register.hpp"
#include "world_fixture.hpp"
#include "xr/components.hpp"
#include "xr/simulated/input_script.hpp"

namespace vantrel::world_test {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;
using xr::simulated::Button;

class WorldScene : public WorldTest {
 protected:
  void Load() {
    hostService = engine.services().Provide<android::JavaBridge>(host);
    vorn::ComponentRegistry registry;
    xr::RegisterXrComponents(registry);
    RegisterRelayComponents(registry);
    RegisterWorldComponents(registry);
    vorn::LoadSceneFile(engine, registry, VANTREL_ASSETS_DIR "/scenes/world.json");
    // The relay is not running: keep the client from trying.
    engine.scene().Find("VantrelRelay")->GetComponent<VantrelVornWebSocketClient>()->SetEnabled(false);
  }
  // The headset played by a shipped input script instead of the test's input.
  void UseScript(const char* name) {
    headset = xr::simulated::CreateSimulatedHeadset(
        engine, xr::simulated::CreateScriptInput(
                    xr::simulated::LoadInputScript(std::string(VANTREL_ASSETS_DIR "/input/") + name + ".json")));
    headsetService = engine.services().Provide<xr::Headset>(*headset);
    input = nullptr;
  }
  vorn::Node& Eyes() { return vorn::Camera::main(engine.scene())->node(); }
  std::optional<double> ExitRequestedAt(double seconds) {
    for (const double end = clock.Now() + seconds; clock.Now() < end;) {
      Frame(0.02);
      if (!LinesStartingWith("full application exit requested").empty()) return clock.Now();
    }
    return std::nullopt;
  }
};

TEST_F(WorldScene, AuthoredSceneHasItsLandmarksApartFromThePersonsRig) {
  Load();
  Frame();

  const auto lines = LogLines();
  EXPECT_THAT(lines, IsSupersetOf({"gsr direction focus orb resolved at localY=0.95", "xr active=True",
                                   "camera pose=pos(0.00,1.00,0.00) rot(0.0,0.0,0.0)",
                                   "tracked pose driver present=True", "world root found=True",
                                   "player root separate from world root=True",
                                   "forbidden world objects under camera hierarchy=none", "active cameras=Main Camera",
                                   "live panel found=False", "websocket client found=True"}));
  for (const char* landmark : {"focus orb", "front-left cluster", "front-right cluster", "left-side cluster",
                               "right-side cluster", "back-left cluster", "back-right cluster", "rear tree line",
                               "horizon ring", "proof markers"})
    EXPECT_THAT(lines, Contains(std::string(landmark) + " found=True"));
  EXPECT_THAT(lines, Contains(::testing::MatchesRegex("leaf materials resolved count=[1-9][0-9]*")));
  EXPECT_THAT(lines, Contains(::testing::StartsWith("panel status connected=False")));

  // The authored panel and its texts are hidden; the runtime's own texts show.
  EXPECT_EQ(engine.scene().Find("VantrelDataPanelRoot"), nullptr);
  for (const char* shown : {"BvpHeartRateText", "VantrelVrSessionTimerText", "ExitGazeButtonText"})
    EXPECT_NE(engine.scene().Find(shown), nullptr) << shown;
  // The ground lies under the seated person's feet and the exit button stands on it.
  EXPECT_NEAR(engine.scene().Find("VantrelWorldRoot")->position().y, kEyes.y - 1.2f, 1e-5);
  EXPECT_GT(kExitButton.y - 0.07f, engine.scene().Find("VantrelWorldRoot")->position().y);
}

struct RestCase {
  const char* name;
  vorn::Vector3 lookTowards;  // in tracking space, before any recentring
  bool recentre;
};

class RestingGaze : public WorldScene, public ::testing::WithParamInterface<RestCase> {};

// A person resting their eyes is never thrown out: with no input at all, a head held still on
// the traces, or a head turned away that recentres and then holds still.
TEST_P(RestingGaze, StaysForAMinute) {
  const RestCase& c = GetParam();
  input->state.head.rotation = vorn::math::LookRotation(c.lookTowards);
  Load();
  RunFor(2, 0.02);
  if (c.recentre) {
    input->state.held[0][static_cast<int>(Button::Primary)] = true;
    RunFor(0.5, 0.02);
    input->state.held[0][static_cast<int>(Button::Primary)] = false;
    ASSERT_EQ(LinesStartingWith("forward orientation reset requested").size(), 1u);
  }
  EXPECT_EQ(ExitRequestedAt(60), std::nullopt);
  EXPECT_TRUE(host.broadcasts.empty());
  EXPECT_FALSE(engine.quitRequested());
  EXPECT_THAT(Eyes().position(), NearVector(kEyes.x, kEyes.y, kEyes.z));  // recentring keeps the height
}

INSTANTIATE_TEST_SUITE_P(Cases, RestingGaze,
                         ::testing::Values(RestCase{"NoInput", vorn::math::Forward(), false},
                                           RestCase{"StillOnTheTraces", kChartRoot - kEyes, false},
                                           RestCase{"RecentredWhileTurnedAway", {-2, -0.3f, 1}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldScene, LookingDownAtTheButtonStillLeaves) {
  input->state.head.rotation = vorn::math::LookRotation(kExitButton - kEyes);
  Load();
  const auto at = ExitRequestedAt(5);
  ASSERT_TRUE(at);
  EXPECT_NEAR(*at, 3, 0.05);
}

struct ScriptCase {
  const char* script;
  double seconds;
  std::optional<double> exitAt;  // about when the exit is requested
};

class ShippedScript : public WorldScene, public ::testing::WithParamInterface<ScriptCase> {};

// world_exit rests on the button from about 4.8 s, as its gaze sinks onto it; world_watch
// looks at the traces, the orb and the trees for its whole length and never leaves.
TEST_P(ShippedScript, LeavesWhenItSays) {
  const ScriptCase& c = GetParam();
  UseScript(c.script);
  Load();
  const auto at = ExitRequestedAt(c.seconds);
  if (!c.exitAt) {
    EXPECT_EQ(at, std::nullopt);
    return;
  }
  ASSERT_TRUE(at);
  EXPECT_NEAR(*at, *c.exitAt, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShippedScript,
                         ::testing::Values(ScriptCase{"world_exit", 12, 7.8}, ScriptCase{"world_watch", 45, {}}),
                         [](const auto& info) { return std::string(info.param.script); });

}  // namespace
}  // namespace vantrel::world_test
