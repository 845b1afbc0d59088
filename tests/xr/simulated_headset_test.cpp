/*
 * Runs scripted input through a simulated headset and checks what a scene sees of it, frame by
 * frame. The fixture parses a JSON script, provides the resulting headset as an engine service,
 * loads a small camera rig scene and steps the engine on a manual clock. Tests read either the
 * history that the probe component recorded or the headset's state after the latest frame. Start
 * must come first in a test, and time moves only through Frames. The parameterized suite at the
 * end needs no engine: it feeds malformed scripts to the parser and checks the error text.
 */
#include "xr/simulated/simulated_headset.hpp"

#include <gtest/gtest.h>

#include "vorn/core/engine.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "xr/camera_rig.hpp"
#include "xr/components.hpp"
#include "xr/controllers.hpp"
#include "xr/simulated/input_script.hpp"

namespace xr::simulated {
namespace {

using vorn::Vector3;

// Records, in its own Update, what the system sees of the headset on each frame.
class Probe : public vorn::Component {
 public:
  // The key flags pair HOME on hand 0 with TRIGGER on hand 1, so one script can exercise both
  // hands at once.
  struct Frame {
    Vector3 head;
    float headYaw;
    bool homeHeld, homeDown, homeClick, triggerHeld, triggerDown;
  };
  // One entry per engine step. The probe is added before the first step, so the index equals the
  // frame number used in the scripts.
  std::vector<Frame> frames;

 protected:
  void Update() override {
    auto& headset = *engine().services().Get<Headset>();
    // A pose applied only in the rig's own Update would show up here one frame late, and the
    // per-frame expectations would fail.
    vorn::Node* head = scene().Find("Head");
    frames.push_back({head->localPosition(), head->localEulerAngles().y, headset.GetKey(0, Key::Home),
                      headset.GetKeyDown(0, Key::Home), headset.GetKeyClick(0, Key::Home),
                      headset.GetKey(1, Key::Trigger), headset.GetKeyDown(1, Key::Trigger)});
  }
};

class SimulatedHeadsetTest : public ::testing::Test {
 protected:
  // Loads everything but runs no frame, so a test can still change settings such as EnableHomeKey
  // before frame 0. The service has to be provided before the first step, because the probe
  // dereferences it in Update.
  void Start(const std::string& script, double rate = 75) {
    step_ = 1.0 / rate;
    headset_ = CreateSimulatedHeadset(engine_, CreateScriptInput(ParseInputScript(script, "test.json")));
    headsetService_ = engine_.services().Provide<Headset>(*headset_);
    RegisterXrComponents(registry_);
    // The probe comes first, so it runs before the rig: input is sampled before any Update.
    vorn::LoadSceneText(engine_, registry_, R"({"nodes": [
      {"name": "Probe"},
      {"name": "Rig", "components": [{"type": "HeadsetCameraRig"}, {"type": "HeadsetControllers"}],
       "children": [{"name": "Head"}]}]})",
                        "rig.json");
    probe_ = &engine_.scene().Find("Probe")->AddComponent<Probe>();
  }
  // Steps before advancing, so frame i runs at i * step_ seconds and the first one at time 0.
  // After Frames(n) from a fresh start, the latest frame run is n - 1, while the clock already
  // stands at n * step_.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine_.Step();
      clock_.Advance(step_);
    }
  }
  Headset& headset() { return *headset_; }

  // Declaration order matters: the engine takes the clock's address, so the clock is built first
  // and destroyed last. In the same way the service registration goes away before the headset it
  // refers to.
  vorn::ManualClock clock_;
  vorn::Engine engine_{&clock_};
  vorn::ComponentRegistry registry_;
  std::unique_ptr<Headset> headset_;
  vorn::ServiceRegistration headsetService_;
  Probe* probe_ = nullptr;
  double step_ = 1.0 / 75;
};

// HOME gives no "hand" and no "hold", so it lands on hand 0 and stays down for a single frame.
// TRIGGER pressed at 4 with hold 3 is down on frames 4, 5 and 6, and up on 7.
TEST_F(SimulatedHeadsetTest, ScriptMovesTheHeadAndPressesKeysOnTheFramesItSays) {
  Start(R"({"unit": "frames",
    "head": [{"at": 2, "position": [0, 1.6, 0], "rotation": [0, 0, 0]},
             {"at": 6, "position": [0.4, 1.6, 0], "rotation": [0, 40, 0]},
             {"at": 8, "position": [1, 1, 1], "step": true}],
    "keys": [{"at": 3, "key": "HOME"}, {"at": 4, "hand": 1, "key": "TRIGGER", "hold": 3}]})");
  headset().EnableHomeKey(true);
  Frames(10);
  const auto& f = probe_->frames;
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(f[0].head, Vector3(0, 1.6f, 0));  // the first key holds before its time
  EXPECT_NEAR(f[4].head.x, 0.2f, 1e-5);       // halfway from frame 2 to 6
  EXPECT_NEAR(f[4].headYaw, 20, 1e-3);
  EXPECT_NEAR(f[7].head.x, 0.4f, 1e-5);       // a step key jumps at its frame, not before
  EXPECT_EQ(f[8].head, Vector3(1, 1, 1));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f[i].homeHeld, i == 3);
    EXPECT_EQ(f[i].homeDown, i == 3);
    EXPECT_EQ(f[i].homeClick, i == 4);  // a short press clicks when it is released
    EXPECT_EQ(f[i].triggerHeld, i >= 4 && i < 7);
    EXPECT_EQ(f[i].triggerDown, i == 4);
  }
}

TEST_F(SimulatedHeadsetTest, SecondsAreMatchedToTheFramesThatReachThem) {
  // With no "unit" the times are seconds. At 75 frames a second, 1.01 s is frame 75.75, so the
  // press shows on 76; the release at 1.51 s is 113.25, so it shows on 114. HOME at 2.001 s falls
  // between frames 150 and 151, which is why 160 frames are enough.
  Start(R"({"keys": [{"at": 1.01, "hand": 1, "key": "TRIGGER", "hold": 0.5}, {"at": 2.001, "key": "HOME"}]})");
  headset().EnableHomeKey(true);
  Frames(160);
  int held = 0, firstDown = -1, home = 0;
  for (int i = 0; i < 160; ++i) {
    held += probe_->frames[i].triggerHeld;
    if (probe_->frames[i].triggerDown && firstDown < 0) firstDown = i;
    home += probe_->frames[i].homeHeld;
  }
  EXPECT_EQ(firstDown, 76);  // 76 / 75 s is the first frame at or after 1.01 s
  EXPECT_EQ(held, 38);       // frames 76 .. 113, released at 114 / 75 >= 1.51 s
  EXPECT_EQ(home, 1);        // a press between two frames is still seen once
}

TEST_F(SimulatedHeadsetTest, KeysNeedTheirControllerAndHomeNeedsEnabling) {
  Start(R"({"unit": "frames",
    "connections": [{"at": 0, "link": true, "hand0": true, "hand1": false}, {"at": 4, "link": false}],
    "keys": [{"at": 1, "key": "HOME", "hold": 10}, {"at": 1, "hand": 1, "key": "TRIGGER", "hold": 10},
             {"at": 1, "key": "APP", "hold": 10}]})");
  // Runs frames 0 and 1, so the state read below is that of the frame on which the script presses
  // all three keys.
  Frames(2);
  EXPECT_FALSE(headset().GetKey(0, Key::Home));  // not enabled
  EXPECT_TRUE(headset().GetKey(0, Key::App));
  EXPECT_FALSE(headset().GetKey(1, Key::Trigger));  // controller 1 is not connected
  EXPECT_FALSE(headset().ControllerConnected(1));
  const auto devices = headset().InputDevices();
  ASSERT_EQ(devices.size(), 2u);  // the headset and controller 0
  EXPECT_EQ(devices[1].characteristics, kController | kHeldInHand | kLeft);
  // HOME has been held by the script since frame 1. Enabling it now makes frame 2 report a fresh
  // press, not a key that was already down.
  headset().EnableHomeKey(true);
  Frames(1);
  EXPECT_TRUE(headset().GetKeyDown(0, Key::Home));
  Frames(2);  // the link drops at frame 4
  EXPECT_FALSE(headset().ControllerLinked());
  EXPECT_FALSE(headset().GetKey(0, Key::App));
  // The script holds APP until frame 11, so this release comes from the lost link alone.
  EXPECT_TRUE(headset().GetKeyUp(0, Key::App));
  EXPECT_EQ(headset().InputDevices().size(), 1u);
}

TEST_F(SimulatedHeadsetTest, GenericInputReportsPrimaryAndSecondaryButtons) {
  Start(R"({"unit": "frames", "keys": [{"at": 1, "hand": 1, "key": "SECONDARY"}, {"at": 2, "key": "PRIMARY"}]})");
  // Looks at both hands together. The two characteristic bits must both be set, which keeps the
  // headset's own entry out of the search.
  auto pressed = [&](bool primary) {
    for (const InputDevice& d : headset().InputDevices())
      if ((d.characteristics & (kController | kHeldInHand)) == (kController | kHeldInHand) &&
          (primary ? d.primaryButton : d.secondaryButton))
        return true;
    return false;
  };
  Frames(2);
  EXPECT_TRUE(pressed(false));
  EXPECT_FALSE(pressed(true));
  // Frame 2: SECONDARY had no hold and is up again after one frame, just as PRIMARY goes down on
  // the other hand.
  Frames(1);
  EXPECT_FALSE(pressed(false));
  EXPECT_TRUE(pressed(true));
}

// Each timeline supplies its own status bits: only the left pupil is scripted, so only the left
// eye gets the dilation bit. A null point at frame 2 withdraws the point but leaves the earlier
// direction in force.
TEST_F(SimulatedHeadsetTest, EyeDataCarriesStatusBitsForWhatTheScriptGives) {
  Start(R"({"unit": "frames",
    "head": [{"at": 0, "position": [0, 1, 0], "rotation": [0, 90, 0]}],
    "gaze": [{"at": 0, "direction": [0, 0, 2], "point": [0, 0, 0.1]}, {"at": 2, "point": null}],
    "pupils": [{"at": 0, "left": 3.5}],
    "openness": [{"at": 0, "left": 1, "right": 0.5}, {"at": 4, "left": 0, "right": 0}]})");
  EyeTrackingData data;
  Frames(1);
  EXPECT_TRUE(headset().EyeTrackingSupported());
  EXPECT_FALSE(headset().GetEyeTrackingData(data));  // not switched on yet
  headset().SetEyeTrackingEnabled(true);
  Frames(1);  // frame 1
  ASSERT_TRUE(headset().GetEyeTrackingData(data));
  EXPECT_EQ(data.combinedEyePoseStatus, kGazePointValid | kGazeVectorValid);
  EXPECT_EQ(data.leftEyePoseStatus, kGazePointValid | kGazeVectorValid | kEyeOpennessValid | kEyePupilDilationValid);
  EXPECT_EQ(data.rightEyePoseStatus, kGazePointValid | kGazeVectorValid | kEyeOpennessValid);
  // The script gives a direction of length 2; it is reported with unit length.
  EXPECT_EQ(data.combinedEyeGazeVector, Vector3(0, 0, 1));
  // The scripted point has x = 0 for both eyes combined, and the left eye's point is shifted
  // sideways from it by half the distance between the eyes.
  EXPECT_NEAR(data.leftEyeGazePoint.x, -kHalfInterpupillaryDistance, 1e-6);
  EXPECT_EQ(data.leftEyePupilDilation, 3.5f);
  EXPECT_NEAR(data.rightEyeOpenness, 0.375f, 1e-6);  // a quarter of the way from 0.5 to 0
  Frames(2);  // frame 3: the point is gone, openness halfway to closed
  ASSERT_TRUE(headset().GetEyeTrackingData(data));
  EXPECT_EQ(data.combinedEyePoseStatus, kGazeVectorValid);
  EXPECT_NEAR(data.leftEyeOpenness, 0.25f, 1e-5);  // three quarters of the way from 1 to 0
  GazeRay ray;
  ASSERT_TRUE(headset().GetEyeTrackingGazeRay(ray));
  EXPECT_TRUE(ray.isValid);
  // Head-local +z turned 90 degrees about y is tracking-space +x.
  EXPECT_NEAR(ray.direction.x, 1, 1e-5);
  EXPECT_NEAR(ray.origin.y, 1, 1e-5);
}

TEST_F(SimulatedHeadsetTest, RecenterMakesTheCurrentHeadingForwardAndPlaceTheOrigin) {
  Start(R"({"head": [{"at": 0, "position": [1, 1.6, 2], "rotation": [10, 90, 0]}]})");
  Frames(1);
  // No Frames call follows, so the new pose and the moved Head node must both be visible without
  // another step. Height is kept at 1.6 while x and z go to zero.
  EXPECT_TRUE(headset().RecenterInputSubsystems());
  Vector3 position;
  vorn::Quaternion rotation;
  ASSERT_TRUE(headset().TryGetCenterEyePose(position, rotation));
  EXPECT_NEAR(position.x, 0, 1e-5);
  EXPECT_NEAR(position.y, 1.6f, 1e-5);
  EXPECT_NEAR(position.z, 0, 1e-5);
  const Vector3 euler = vorn::math::EulerAngles(rotation);
  EXPECT_NEAR(euler.x, 10, 1e-3);  // pitch stays
  EXPECT_NEAR(std::fmod(euler.y + 360.0f, 360.0f), 0, 1e-3);
  EXPECT_NEAR(engine_.scene().Find("Head")->localPosition().x, 0, 1e-5);  // the rig follows at once
}

TEST_F(SimulatedHeadsetTest, ControllerModelsCarryThePointerChildrenAndFollowTheirPoses) {
  // The outer array is indexed by hand. Hand 1 gives only a target, so its position falls back to
  // the default and its rotation is derived from there.
  Start(R"({"controllers": [[{"at": 0, "position": [-0.3, -0.4, 0.5]}], [{"at": 0, "lookAt": [0, 0, 10]}]]})");
  Frames(1);
  auto* controllers = engine_.scene().FindObjectOfType<Controllers>();
  ASSERT_NE(controllers, nullptr);
  for (int hand = 0; hand < 2; ++hand) {
    vorn::Node* model = controllers->model(hand);
    ASSERT_NE(model, nullptr);
    for (const char* child : {"start", "dot", "ray_alpha", "ray_LengthAdaptive"})
      EXPECT_NE(model->FindChild(child), nullptr) << child;
  }
  EXPECT_EQ(controllers->model(0)->localPosition(), Vector3(-0.3f, -0.4f, 0.5f));
  // Looking from its default place (0.2, -0.5, 0.3) at (0, 0, 10).
  const Vector3 forward = controllers->model(1)->forward();
  // Target minus position: (0 - 0.2, 0 + 0.5, 10 - 0.3). Both vectors have unit length, so a dot
  // product of 1 means they point the same way.
  const Vector3 expected = vorn::math::Normalized(Vector3(-0.2f, 0.5f, 9.7f));
  EXPECT_NEAR(vorn::math::Dot(forward, expected), 1, 1e-5);
}

struct BadScript {
  std::string name;
  std::string json;
  std::string message;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in its output
// instead of the raw contents of the struct.
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.name; }

class InputScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(InputScriptErrors, NameTheFileAndPlace) {
  try {
    ParseInputScript(GetParam().json, "input/bad.json");
    FAIL() << "parsed";
  } catch (const InputScriptError& e) {
    // Matches a substring, so a case may give the full text with the file name or just the path
    // and reason.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Paths in the messages count from 0: /controllers/1/0/position is the first entry of hand 1. The
// closing lambda turns each name into the test's suffix, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputScriptErrors,
    ::testing::Values(
        BadScript{"UnknownSection", R"({"heads": []})", "input/bad.json: /heads: unknown key \"heads\""},
        BadScript{"MissingTime", R"({"head": [{"position": [0, 0, 0]}]})", "input/bad.json: /head/0: a timeline entry needs an \"at\" time"},
        BadScript{"NegativeTime", R"({"gaze": [{"at": -1}]})", "/gaze/0/at: times start at 0"},
        BadScript{"BadVector", R"({"head": [{"at": 0, "position": [0, 0]}]})", "/head/0/position: expected 3 numbers"},
        BadScript{"UnknownKeyName", R"({"keys": [{"at": 0, "key": "MENU"}]})", "/keys/0/key: unknown key \"MENU\""},
        BadScript{"BadHand", R"({"keys": [{"at": 0, "key": "APP", "hand": 2}]})", "/keys/0/hand: expected 0 or 1"},
        BadScript{"NullPose", R"({"controllers": [[], [{"at": 0, "position": null}]]})", "/controllers/1/0/position: cannot be null"},
        BadScript{"RotationAndLookAt", R"({"head": [{"at": 0, "rotation": [0, 0, 0], "lookAt": [0, 0, 1]}]})", "/head/0: give \"rotation\" or \"lookAt\""},
        BadScript{"BadUnit", R"({"unit": "ticks"})", "/unit: expected \"seconds\" or \"frames\""},
        BadScript{"Syntax", "{\"head\": [\n}", "input/bad.json: line 2, column 1: invalid JSON"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace xr::simulated
