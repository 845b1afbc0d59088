// What the headset telemetry reads from the training: the picture, the breathing phase and
// ball, the packet context and the gaze targets.
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "training_session.hpp"

namespace vantrel::pico::testing {
namespace {

TEST_F(TrainingTest, TheTelemetrySeesThePictureTheBreathingAndTheGazeTargets) {
  const std::string movie = FileUrl(SampleMedia("flat_16x9.mp4"));
  // The preference key is "projection:" plus the movie's own URL, so the stored "flat" applies to
  // exactly the movie that Build puts under the "path" preference.
  Build({.movie = movie, .preferences = {{std::string(host::kMoviePreferences), "projection:" + movie, std::string("flat")}}});
  // No frame has run since Build, so there is no breathing phase yet; it reads 0 once the movie
  // has shown its first frame.
  EXPECT_EQ(training->TelemetryBreathingPhase(), -1);
  ASSERT_TRUE(FramesUntil([&] { return HostSaw("movieFirstFrame"); }));
  Frames(2);
  EXPECT_EQ(training->TelemetryTexture(), Player()->targetTexture.get());
  EXPECT_EQ(training->TelemetryBreathingPhase(), 0);

  PicoHeadsetTelemetry::Context context;
  training->FillTelemetryContext(context);
  EXPECT_EQ(context.projection, "flat");
  EXPECT_EQ(context.mainHash, TelemetryHash(movie));
  EXPECT_TRUE(context.mainPlaying);
  EXPECT_EQ(context.breathingPhase, 0);
  vorn::Node* ball = Find("BreathingGuide70PercentTransparent");
  EXPECT_EQ(context.breathingPosition, ball->position());
  EXPECT_EQ(context.breathingScale, ball->lossyScale());

  const vorn::Vector3 eye = headNode->position();
  const vorn::Vector3 towardsBall = vorn::math::Normalized(ball->position() - eye);
  EXPECT_EQ(training->TelemetryTargets(eye, towardsBall), telemetry_record::kAoiBreathingBall);
  // Straight up misses the ball, which lies ahead of the eye.
  EXPECT_EQ(training->TelemetryTargets(eye, {0, 1, 0}), 0);
  // Looking directly away must miss too: a test against the whole line instead of the forward ray
  // would report the ball behind the head.
  EXPECT_EQ(training->TelemetryTargets(eye, -towardsBall), 0);
}

TEST_F(TrainingTest, AHiddenBreathingGuideReportsNoPhaseAndNoTarget) {
  Build({.preferences = {{std::string(host::kPresentationPreferences), "breathing", false}}});
  Frames(3);
  EXPECT_EQ(training->TelemetryBreathingPhase(), telemetry_record::kBreathingPhaseNone);
  vorn::Node& group = *Find("DraggableBreathingGuide");
  vorn::Node* ball = group.FindChild("BreathingGuide70PercentTransparent");
  const vorn::Vector3 eye = headNode->position();
  // The hidden ball still has a position to aim at. The same kind of ray hits it in the test
  // above, so 0 here comes from the hiding and not from a poor aim.
  EXPECT_EQ(training->TelemetryTargets(eye, vorn::math::Normalized(ball->position() - eye)), 0);
}

}  // namespace
}  // namespace vantrel::pico::testing
