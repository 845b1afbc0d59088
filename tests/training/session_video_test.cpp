// The session video as the training runs it: created with the movie, fed the live LF/HF ratio,
// read by the telemetry, and gone with the summary.
#include "chroma/pico_chroma_video.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_context.hpp"
#include "training_session.hpp"

namespace vantrel::pico::testing {
namespace {

TEST_F(TrainingTest, TheSessionVideoNearsWithTheLiveRatioIsSeenByTelemetryAndGoesWithTheSummary) {
  const auto session = std::filesystem::path(VANTREL_SOURCE_DIR) / "build/assets/Session/session_blue_screen.mp4";
  ASSERT_TRUE(std::filesystem::exists(session)) << "run scripts/make-assets";
  Build({.sessionVideo = FileUrl(session)});
  ASSERT_TRUE(FramesUntil([&] { return Find(PicoChromaVideo::ScreenName) != nullptr; }));
  vorn::Node& screen = *Find(PicoChromaVideo::ScreenName);
  const vorn::Vector3 eye = headNode->position();
  EXPECT_NEAR(vorn::math::Magnitude(screen.position() - eye), 8, 1e-3f);

  // A relaxed person: the ratio at the top of the scale brings the screen nearer, 1 m a second.
  for (int i = 0; i < 75; ++i) {
    Send(R"({"values":[{"l_d_hf_p_t":"20"}]})");
    Frame();
  }
  EXPECT_NEAR(vorn::math::Magnitude(screen.position() - eye), 7, 0.05f);

  PicoHeadsetTelemetry::Context context;
  training->FillTelemetryContext(context);
  EXPECT_TRUE(context.extraVisible);
  EXPECT_EQ(context.extraPosition, screen.position());
  const vorn::Vector3 towardsScreen = vorn::math::Normalized(screen.position() - eye);
  EXPECT_TRUE(training->TelemetryTargets(eye, towardsScreen) & telemetry_record::kAoiChromaScreen);

  training->ShowTrainingSummary("");
  Frame();
  EXPECT_EQ(Find(PicoChromaVideo::ScreenName), nullptr);
  EXPECT_EQ(training->node().GetComponent<PicoChromaVideo>(), nullptr);
  EXPECT_EQ(training->TelemetryTargets(eye, towardsScreen) & telemetry_record::kAoiChromaScreen, 0);
}

}  // namespace
}  // namespace vantrel::pico::testing
