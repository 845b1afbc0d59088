#include <gtest/gtest.h>

#include <memory>

#include "../support/test_input.hpp"
#include "telemetry/pico_eye_tracking_status.hpp"
#include "telemetry/register.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "xr/components.hpp"
#include "xr/eye_manager.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace vantrel::pico {
namespace {

using vantrel::testing::TestInput;
using xr::simulated::InputState;

class PicoEyeTrackingStatusTest : public ::testing::Test {
 protected:
  PicoEyeTrackingStatusTest() {
    input.eyeTrackingSupported = true;
    input.head.position = {0, 1.6f, 0};
    input.gazeDirection = vorn::Vector3{0, 0, 1};
    input.gazePoint = vorn::Vector3{0, 0, 0.01f};
    vorn::Node& node = engine.NewScene("probe").CreateNode("EyeStatus");
    // The headset delivers gaze only once the scene's eye manager has switched it on.
    node.AddComponent<xr::EyeManager>().SetEyeTrackingEnabled(true);
    status = &node.AddComponent<PicoEyeTrackingStatus>();
  }

  // One frame at 75 Hz.
  void Frame() {
    engine.Step();
    clock.Advance(1.0 / 75);
  }

  InputState input;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  std::unique_ptr<xr::Headset> headset = xr::simulated::CreateSimulatedHeadset(engine, std::make_unique<TestInput>(input));
  vorn::ServiceRegistration headsetService = engine.services().Provide<xr::Headset>(*headset);
  PicoEyeTrackingStatus* status = nullptr;
};

TEST_F(PicoEyeTrackingStatusTest, SwitchedOffItNeverAsksTheHeadset) {
  for (int i = 0; i < 20; ++i) {
    Frame();
    EXPECT_FALSE(status->GazeValid());
  }
  // Supported would have become true at the first poll.
  EXPECT_FALSE(status->Supported());
  EXPECT_EQ(status->GazeDirection(), vorn::Vector3(0));

  status->EnableEyeTracking = true;
  Frame();
  EXPECT_TRUE(status->Supported());
  EXPECT_TRUE(status->GazeValid());
  // The ray as the headset gives it: from the head, in tracking space.
  EXPECT_EQ(status->GazeOrigin(), vorn::Vector3(0, 1.6f, 0.01f));
  EXPECT_EQ(status->GazeDirection(), vorn::Vector3(0, 0, 1));

  status->EnableEyeTracking = false;
  Frame();
  EXPECT_FALSE(status->GazeValid());
}

TEST_F(PicoEyeTrackingStatusTest, HeadsetWithoutEyeTrackingIsUnsupportedAtTheFirstPoll) {
  input.eyeTrackingSupported = false;
  status->EnableEyeTracking = true;
  for (int i = 0; i < 20; ++i) {
    Frame();
    EXPECT_FALSE(status->Supported());
    EXPECT_FALSE(status->GazeValid());
  }
}

TEST_F(PicoEyeTrackingStatusTest, PollsTenTimesASecondAndAFailedPollClearsOnlyTheValidity) {
  status->EnableEyeTracking = true;
  Frame();  // t = 0: first poll
  ASSERT_TRUE(status->GazeValid());
  input.gazeDirection = vorn::Vector3{1, 0, 0};
  for (int i = 1; i < 8; ++i) {  // t < 0.1: the first poll's values stand
    Frame();
    EXPECT_EQ(status->GazeDirection(), vorn::Vector3(0, 0, 1)) << "frame " << i;
    EXPECT_TRUE(status->GazeValid());
  }
  Frame();  // t = 8/75 > 0.1
  EXPECT_EQ(status->GazeDirection(), vorn::Vector3(1, 0, 0));

  input.gazeDirection.reset();  // the headset marks the ray invalid
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_FALSE(status->GazeValid());
  EXPECT_TRUE(status->Supported());
  EXPECT_EQ(status->GazeDirection(), vorn::Vector3(1, 0, 0));
  EXPECT_EQ(status->GazeOrigin(), vorn::Vector3(0, 1.6f, 0.01f));

  input.gazeDirection = vorn::Vector3{0, 1, 0};
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_TRUE(status->GazeValid());
  EXPECT_EQ(status->GazeDirection(), vorn::Vector3(0, 1, 0));
}

TEST_F(PicoEyeTrackingStatusTest, DisablingClearsTheValidity) {
  status->EnableEyeTracking = true;
  Frame();
  ASSERT_TRUE(status->GazeValid());
  status->SetEnabled(false);
  EXPECT_FALSE(status->GazeValid());
  EXPECT_TRUE(status->Supported());
}

TEST(PicoEyeTrackingStatusScene, SceneFilesNameItAndSetTheSwitch) {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  vorn::ComponentRegistry registry;
  xr::RegisterXrComponents(registry);
  RegisterTelemetryComponents(registry);
  vorn::Scene& scene = vorn::LoadSceneText(engine, registry, R"({
    "nodes": [{"name": "Probe", "components": [
      {"type": "HeadsetEyeManager", "settings": {"EyeTracking": true}},
      {"type": "PicoEyeTrackingStatus", "settings": {"EnableEyeTracking": true}}]}]
  })",
                                           "probe.json");
  ASSERT_EQ(scene.roots().size(), 1u);
  auto* probe = scene.roots()[0]->GetComponent<PicoEyeTrackingStatus>();
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->EnableEyeTracking);
}

}  // namespace
}  // namespace vantrel::pico
