// The session loop: time remaining, the ways out (deadline, APP, exit gaze, the host's request,
// HOME) and the hand-over to the summary, and what destruction releases.
#include <gmock/gmock.h>

#include "android/host_message.hpp"
#include "review/pico_training_review_view.hpp"
#include "training_session.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/renderable.hpp"

namespace vantrel::pico::testing {
namespace {

using ::testing::ElementsAre;
using xr::simulated::Button;

const vorn::Vector3 kHead{0, 1.6f, 0};
const vorn::Vector3 kExitButton{0, 0.5f, 2.2f};  // 2.2 m ahead, 1.1 m below the eyes
const vorn::Color kDarkBlue{0.025f, 0.045f, 0.075f, 1};

TEST(RemainingSessionSeconds, RoundsUpToWholeSeconds) {
  struct Case {
    std::int64_t deadline, now, remaining;
  };
  for (const Case& c : {Case{10'000, 9'001, 1}, Case{10'000, 9'000, 1}, Case{10'000, 8'999, 2}, Case{10'000, 10'000, 0},
                        Case{10'000, 12'000, 0}, Case{10'000, 0, 10}})
    EXPECT_EQ(PicoPanoramicTraining::RemainingSessionSeconds(c.deadline, c.now), c.remaining)
        << c.deadline << " - " << c.now;
}

TEST(FormatSessionTime, MinutesAndSecondsUpToAnHourThenHours) {
  for (const auto& [seconds, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {3600, "60:00"}, {3601, "01:00:01"}, {360'000, "100:00:00"},
           {-5, "00:00"}})
    EXPECT_EQ(PicoPanoramicTraining::FormatSessionTime(seconds), text) << seconds;
}

class SessionLoopTest : public TrainingTest {
 protected:
  // The scene cleared for the summary, the movie and the panels gone, the host asked once.
  void ExpectSummaryShown() {
    const auto events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "beginTrainingReview"), 1);
    EXPECT_EQ(Find("MovieLiveMetrics"), nullptr);
    EXPECT_EQ(Find("MovieExit"), nullptr);
    EXPECT_EQ(Find("MovieCinemaScreen"), nullptr);
    EXPECT_EQ(engine.scene().skybox, nullptr);
    EXPECT_EQ(camera->clearFlags(), vorn::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor(), kDarkBlue);
    EXPECT_FALSE(Player()->isPlaying());
    vorn::Node* review = Find("PicoTrainingReview");
    ASSERT_NE(review, nullptr);
    EXPECT_NE(review->GetComponent<PicoTrainingReviewView>(), nullptr);
  }
  bool SummaryShown() { return HostSaw("beginTrainingReview"); }
  void Playing() { ASSERT_TRUE(FramesUntil([&] { return HostSaw("movieFirstFrame"); })); }
  vorn::TextMesh& ExitText() { return TextOf("Exit"); }
};

// The deadline counts down on the panel once a second and ends the session at zero.
TEST_F(SessionLoopTest, TheDeadlineCountsDownAndEndsTheSession) {
  Build({.sessionSeconds = 62});
  Frames(3);
  EXPECT_EQ(TextOf("SessionRemaining").text(), "Time remaining: 01:02");
  // The decoder has real time for the first picture, the session none.
  ASSERT_TRUE(FramesUntil([&] { return HostSaw("movieFirstFrame"); }, 20, 0));
  EXPECT_EQ(TextOf("SessionRemaining").text(), "Time remaining: 01:02");
  RunFor(1);
  EXPECT_EQ(TextOf("SessionRemaining").text(), "Time remaining: 01:01");
  RunFor(60.5);
  EXPECT_EQ(TextOf("SessionRemaining").text(), "Time remaining: 00:01");
  EXPECT_FALSE(SummaryShown());
  RunFor(1);
  ExpectSummaryShown();
  EXPECT_THAT(Events(), ElementsAre("hostStarted", "openPicoTelemetry", "registerTrainingReviewTarget", "movieFirstFrame",
                                    "beginTrainingReview"));

  // The person reads the summary and looks at "I have read, finish" for three seconds: the
  // host completes the exit and closes the view.
  LookAt(kHead + vorn::Vector3(0.47f, -0.73f, 2.19f));
  RunFor(5);
  EXPECT_EQ(Events().back(), "completeVrExit");
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(SessionLoopTest, ADeadlineAlreadyPastEndsTheSessionOnTheFirstLoopFrame) {
  Build({.sessionSeconds = 0});
  Frames(2);
  EXPECT_FALSE(SummaryShown());
  Frame();  // the instruments are ready: the first full loop frame
  ExpectSummaryShown();
}

// Looking at the button counts 3, 2, 1 in red; looking away at 2.9 s starts over, in white;
// three seconds of gaze leave the movie.
TEST_F(SessionLoopTest, TheExitGazeCountsDownAndResetsWhenTheGazeLeaves) {
  Build();
  Playing();
  EXPECT_EQ(ExitText().text(), "EXIT (3)");
  LookAt(kExitButton);
  Frame();  // the gaze counts from the next frame's time step
  RunFor(0.5);
  EXPECT_EQ(ExitText().text(), "EXIT (3)");
  EXPECT_EQ(ExitText().color(), (vorn::Color{1, 0, 0, 1}));
  RunFor(1);
  EXPECT_EQ(ExitText().text(), "EXIT (2)");
  RunFor(1.38);
  EXPECT_EQ(ExitText().text(), "EXIT (1)");
  LookAt(kHead + vorn::Vector3(0, 0, 1));
  Frame();
  EXPECT_EQ(ExitText().text(), "EXIT (3)");
  EXPECT_EQ(ExitText().color(), vorn::Color::White());
  EXPECT_FALSE(SummaryShown());

  LookAt(kExitButton);
  RunFor(2.9);
  EXPECT_FALSE(SummaryShown());
  RunFor(0.2);
  ExpectSummaryShown();
}

// Holding a panel with the controller ray keeps the countdown from running, even with the
// button in view.
TEST_F(SessionLoopTest, DraggingAPanelBlocksTheExitCountdown) {
  Build();
  Playing();
  LookAt(kExitButton);
  Frame();
  // Controller 1 grabs the exit button itself, which stays where the head looks.
  Aim(1, {0.2f, 1.1f, 0.3f}, kExitButton);
  Hold(1, Button::Trigger, true);
  Frames(2);
  ASSERT_TRUE(Dragging()->IsDragging());
  RunFor(3.5);
  EXPECT_EQ(ExitText().text(), "EXIT (3)");
  EXPECT_EQ(ExitText().color(), vorn::Color::White());
  EXPECT_FALSE(SummaryShown());
  Hold(1, Button::Trigger, false);
  Frame();
  ASSERT_FALSE(Dragging()->IsDragging());
  RunFor(3.1);
  ExpectSummaryShown();
}

// The APP key and the gaze's third second in the same frame open the summary once.
TEST_F(SessionLoopTest, AppKeyAndGazeInOneFrameLeaveOnce) {
  Build();
  Playing();
  LookAt(kExitButton);
  Frames(223);  // just under three seconds of gaze
  ASSERT_FALSE(SummaryShown());
  Hold(0, Button::App, true);
  clock.Advance(0.05);  // this frame takes the gaze past three seconds
  Frame();
  ExpectSummaryShown();
}

// The host's request before the movie has shown anything: the player stops, the scene goes
// dark blue, the host is asked for the report, and the movie never reports a frame.
TEST_F(SessionLoopTest, AReviewRequestedBeforeTheFirstFrameEndsTheSession) {
  Build({.reviewAt = 0});
  Frame();
  EXPECT_FALSE(HostSaw("movieFirstFrame"));
  RunFor(1);
  ExpectSummaryShown();
  EXPECT_FALSE(HostSaw("movieFirstFrame"));
  EXPECT_EQ(Player()->targetTexture, nullptr);
}

// The host may also send ShowTrainingSummary to the node it was told about.
TEST_F(SessionLoopTest, TheHostCanShowTheSummaryByMessage) {
  Build();
  Playing();
  EXPECT_EQ(android::SendHostMessage(engine.scene(), "PicoTraining", "ShowTrainingSummary", ""),
            android::HostMessageResult::Delivered);
  ExpectSummaryShown();
  EXPECT_EQ(android::SendHostMessage(engine.scene(), "PicoTraining", "ShowTrainingSummary", "again"),
            android::HostMessageResult::Delivered);
  EXPECT_EQ(android::SendHostMessage(engine.scene(), "PicoTraining", "SomethingElse", ""),
            android::HostMessageResult::NoReceiver);
  ExpectSummaryShown();
}

// HOME hands the person to the headset's home and freezes the breathing guide; the timer and
// the instruments go on, and the deadline still ends the session.
TEST_F(SessionLoopTest, AfterHomeTheDeadlineStillEndsTheSession) {
  WriteVoiceClips("En");
  Build({.sessionSeconds = 30});
  Playing();
  RunFor(1);
  Hold(1, Button::Home, true);
  Frame();
  Hold(1, Button::Home, false);
  Frame();
  EXPECT_TRUE(HostSaw("openSystemHome"));
  const float frozen = Find("BreathingGuide70PercentTransparent")->localScale().x;
  const std::size_t prompts = audio.played().size();
  const std::string before = TextOf("SessionRemaining").text();
  RunFor(5);
  EXPECT_FLOAT_EQ(Find("BreathingGuide70PercentTransparent")->localScale().x, frozen);
  EXPECT_EQ(audio.played().size(), prompts);
  EXPECT_NE(TextOf("SessionRemaining").text(), before);
  // A second press is not passed on again.
  Hold(1, Button::Home, true);
  Frame();
  Hold(1, Button::Home, false);
  Frame();
  const auto events = Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "openSystemHome"), 1);
  RunFor(25);
  ExpectSummaryShown();
}

// Destroying the training releases the texture, the sky and every material and mesh it made,
// stops the movie and silences the voice.
TEST_F(SessionLoopTest, DestructionReleasesWhatTheTrainingMade) {
  WriteVoiceClips("En");
  Build({.movie = FileUrl(SampleMedia("360_test_pattern.mp4")),
         .preferences = {{std::string(host::kPresentationPreferences), "graph_type", std::string("research")}}});
  Playing();
  vorn::Handle<vorn::RenderTexture> texture = Player()->targetTexture;
  vorn::Handle<vorn::Material> sky = engine.scene().skybox;
  vorn::Handle<vorn::Material> breathing =
      Find("BreathingGuide70PercentTransparent")->GetComponent<vorn::Renderable>()->sharedMaterial();
  vorn::Handle<vorn::Material> dialRim = Find("LfHfDialRim")->GetComponent<vorn::Renderable>()->sharedMaterial();
  vorn::Handle<vorn::Mesh> trace = Find("BPHEGContinuousTrace")->GetComponent<vorn::MeshFilter>()->mesh();
  ASSERT_TRUE(texture && sky && breathing && dialRim && trace);
  ASSERT_TRUE(texture->IsCreated());
  const vorn::Handle<vorn::VideoPlayer> player = Player();  // the training is gone below

  engine.Destroy(*training);
  Frame();
  EXPECT_FALSE(texture);
  EXPECT_FALSE(sky);
  EXPECT_FALSE(breathing);
  EXPECT_FALSE(dialRim);
  EXPECT_FALSE(trace);
  ASSERT_TRUE(player);
  EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace vantrel::pico::testing
