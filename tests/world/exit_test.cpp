// Leaving the world: the gaze dwell and its visuals, the hit test, the exit broadcast and the
// timed unload and process end; the controller's recenter and return keys.
#include <gmock/gmock.h>

#include "world_fixture.hpp"
#include "xr/camera_rig.hpp"

namespace vantrel::world_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xr::simulated::Button;

constexpr std::string_view kGazeExitLine = "full application exit requested from VR gaze: vr_gaze_exit";

class ExitGaze : public WorldTest {
 protected:
  float ProgressWidth() { return engine.scene().Find("ExitGazeButtonProgress")->localScale().x; }
  bool ExitRequested() const { return !LinesStartingWith("full application exit requested").empty(); }
  void Hold(Button button, bool held) { input->state.held[0][static_cast<int>(button)] = held; }
};

TEST_F(ExitGaze, DwellFillsWhileGazedAtDrainsTwiceAsFastAndNeedsTheFullTimeAgain) {
  Build();
  LookAt(kExitButton);
  RunFor(2);
  EXPECT_NEAR(ProgressWidth(), 0.36f * 2 / 3, 0.01f);
  EXPECT_EQ(engine.scene().Find("ExitGazeButtonBackground")->GetComponent<vorn::Renderable>()->sharedMaterial()->color(),
            (vorn::Color{0.84f, 0.02f, 0.02f, 1}));

  LookAt(kChartRoot);
  RunFor(1);
  EXPECT_EQ(ProgressWidth(), 0.001f);
  EXPECT_EQ(engine.scene().Find("ExitGazeButtonBackground")->GetComponent<vorn::Renderable>()->sharedMaterial()->color(),
            (vorn::Color{0.56f, 0.02f, 0.02f, 1}));

  LookAt(kExitButton);
  RunFor(2.9);
  EXPECT_FALSE(ExitRequested());
  RunFor(0.2);
  EXPECT_THAT(LogLines(), Contains(std::string(kGazeExitLine)));
}

// The dwell and the exit sequence run on unscaled time: a paused world can still be left.
TEST_F(ExitGaze, APausedWorldCanStillBeLeft) {
  Build();
  engine.time().SetTimeScale(0);
  LookAt(kExitButton);
  RunFor(2.9);
  EXPECT_FALSE(ExitRequested());
  EXPECT_GT(ProgressWidth(), 0.3f);
  RunFor(0.2);
  ASSERT_TRUE(ExitRequested());
  EXPECT_EQ(host.broadcasts.size(), 1u);
  RunFor(1.6);
  EXPECT_TRUE(engine.unloaded());
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_THAT(host.killedPids, ElementsAre(4242));
}

TEST_F(ExitGaze, DwellIsAtLeastAQuarterSecond) {
  Build({}, {}, [](VantrelVornRuntime& r) { r.ExitGazeSeconds = 0.1f; });
  LookAt(kExitButton);
  RunFor(0.2);
  EXPECT_FALSE(ExitRequested());
  RunFor(0.1);
  EXPECT_TRUE(ExitRequested());
}

struct GazeCase {
  const char* name;
  vorn::Vector3 from;  // relative to the button
  float degreesRight;  // the gaze turned right of straight at the button's plane
  vorn::Vector3 aim;   // the point looked at, relative to the button, when degreesRight is 0
  bool gazing;
};

class HitTest : public ExitGaze, public ::testing::WithParamInterface<GazeCase> {};

TEST_P(HitTest, PaddedRectangleBehindAnAngleGate) {
  Build();
  const GazeCase& c = GetParam();
  const vorn::Vector3 from = kExitButton + c.from;
  const vorn::Vector3 forward =
      c.degreesRight != 0 ? vorn::math::AngleAxis(c.degreesRight, vorn::math::Up()) * vorn::math::Forward()
                          : vorn::math::Normalized(kExitButton + c.aim - from);
  EXPECT_EQ(runtime->IsGazingAtExitButton(from, forward), c.gazing);
}

// The button is 0.36 x 0.14; with the padding a gaze counts within 0.27 sideways and 0.12 up
// or down of its centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitTest,
    ::testing::Values(GazeCase{"Centre", -kExitButton, 0, {0, 0, 0}, true},
                      GazeCase{"RightOfTheButtonInsideThePadding", -kExitButton, 0, {0.25f, 0, 0}, true},
                      GazeCase{"RightOfThePadding", -kExitButton, 0, {0.3f, 0, 0}, false},
                      GazeCase{"AboveInsideThePadding", -kExitButton, 0, {0, 0.11f, 0}, true},
                      GazeCase{"AboveThePadding", -kExitButton, 0, {0, 0.13f, 0}, false},
                      // Close in front of the button the ray meets it, but the gaze is too far off.
                      GazeCase{"FortyDegreesOffClose", {0, 0, -0.1f}, 40, {}, true},
                      GazeCase{"FiftyDegreesOffClose", {0, 0, -0.1f}, 50, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExitGaze, ExitBroadcastsToTheHostThenUnloadsAndEndsTheProcess) {
  Build();
  LookAt(kExitButton);
  while (!ExitRequested()) Frame();
  const double requestedAt = clock.Now() - kFrame;
  ASSERT_EQ(host.broadcasts.size(), 1u);
  const android::Intent& exit = host.broadcasts[0];
  EXPECT_EQ(exit.getAction(), "com.vantrel.kelo2.action.VR_FULL_EXIT");
  EXPECT_EQ(exit.getPackage(), kPackageName);
  EXPECT_EQ(exit.getStringExtra("reason"), "vr_gaze_exit");

  RunFor(requestedAt + 0.74 - clock.Now());
  EXPECT_FALSE(engine.unloaded());
  RunFor(0.03);
  EXPECT_TRUE(engine.unloaded());
  EXPECT_EQ(engine.scene().roots().size(), 0u);
  EXPECT_FALSE(engine.quitRequested());
  RunFor(requestedAt + 1.49 - clock.Now());
  EXPECT_FALSE(engine.quitRequested());
  RunFor(0.03);
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.exitCode(), 0);
  EXPECT_THAT(host.killedPids, ElementsAre(4242));
  EXPECT_EQ(LogLines().back(), "forcing Android process exit after VR exit request");
}

TEST_F(ExitGaze, ASecondRequestSendsNothingButTheReturnKeyStillSaysSo) {
  Build();
  LookAt(kExitButton);
  while (!ExitRequested()) Frame();
  Hold(Button::Secondary, true);
  Frame();
  Hold(Button::Secondary, false);
  Frame();
  Hold(Button::Secondary, true);
  Frame();
  EXPECT_EQ(host.broadcasts.size(), 1u);
  EXPECT_THAT(LinesStartingWith("full application exit requested"), ElementsAre(std::string(kGazeExitLine)));
  EXPECT_EQ(LinesStartingWith("controller return requested full application exit from VR").size(), 2u);
}

TEST_F(ExitGaze, ReturnKeyLeavesAtOnce) {
  Build();
  Frame();
  Hold(Button::Secondary, true);
  Frame();
  ASSERT_EQ(host.broadcasts.size(), 1u);
  EXPECT_EQ(host.broadcasts[0].getStringExtra("reason"), "vr_controller_return_exit");
  EXPECT_THAT(LinesStartingWith("full application exit requested from VR gaze: "),
              ElementsAre("full application exit requested from VR gaze: vr_controller_return_exit"));
}

TEST_F(ExitGaze, WithoutAHostTheFailuresAreLoggedAndTheProcessStillEnds) {
  Build({.client = true, .panel = true, .camera = true, .host = false});
  Frame();
  Hold(Button::Secondary, true);
  RunFor(1.6);
  EXPECT_TRUE(engine.unloaded());
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.exitCode(), 0);
  const std::string noHost = "AndroidJavaException no Android host: the Java bridge is not available";
  const auto lines = LogLines();
  EXPECT_THAT(lines, Contains("failed to resolve Android session timer start: " + noHost));
  EXPECT_THAT(lines, Contains("failed to send Android full exit request: " + noHost));
  EXPECT_THAT(lines, Contains("android killProcess failed: " + noHost));
}

TEST_F(ExitGaze, RecenterOncePerPressAndNotAgainWithinTheCooldown) {
  Build();
  Frame();
  Hold(Button::Primary, true);
  RunFor(0.5);  // held: one recenter
  Hold(Button::Primary, false);
  Frame();
  Hold(Button::Primary, true);
  RunFor(0.5);  // pressed again 0.5 s later: nothing yet
  EXPECT_THAT(LinesStartingWith("forward orientation reset requested"),
              ElementsAre("forward orientation reset requested; xr recentered=True"));
  RunFor(0.6);  // still held past 1.5 s from the first: recentres then
  EXPECT_EQ(LinesStartingWith("forward orientation reset requested").size(), 2u);
}

// Without a camera the headset's centre eye gazes, from where the rig puts its tracking space:
// at rest over the button, looking down onto it.
TEST_F(ExitGaze, WithoutACameraTheHeadsetsCentreEyeGazesFromTheRig) {
  Build({}, [&](vorn::Scene& scene) {
    vorn::Node& origin = scene.CreateNode("XR Origin");
    origin.SetLocalPosition({0, -0.2f, 0});
    vorn::Node& offset = scene.CreateNode("Camera Offset", &origin);
    offset.SetLocalPosition({0, 1.2f, 0});
    camera->node().SetParent(&offset, false);
    camera->node().SetLocalPosition({0, 0, 0});
    origin.AddComponent<xr::CameraRig>().Head = &camera->node();
  });
  camera->SetEnabled(false);
  RunFor(5);
  EXPECT_FALSE(ExitRequested());
  input->state.head.rotation = vorn::math::LookRotation(kExitButton - kEyes);
  RunFor(3.1);
  EXPECT_TRUE(ExitRequested());
}

TEST_F(ExitGaze, WithoutAnyGazePoseTheDwellIsReset) {
  Build();
  LookAt(kExitButton);
  RunFor(2);
  camera->SetEnabled(false);
  headsetService.Withdraw();
  Frame();
  EXPECT_EQ(ProgressWidth(), 0.001f);
  EXPECT_EQ(LinesStartingWith("failed to resolve XR center eye gaze").size(), 0u);
}

}  // namespace
}  // namespace vantrel::world_test
