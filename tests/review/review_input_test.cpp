// Pressing the review card's buttons with the simulated headset's controllers and gaze: the
// trigger release rule, the start delay, the gaze dwell that yields to controller rays, the one
// acknowledgement, pause and resume, and reports that are broken or a head that is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "review_session.hpp"

namespace vantrel::pico {
namespace {

using testing::ReportWithRows;
using testing::ReviewSession;
using vorn::Vector3;

// The directory belongs to the fixture and each session is a local of the test body, so the
// session is gone before its directory is.
class ReviewInputTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(ReviewInputTest, ATriggerHeldFromTheStartDoesNothingUntilReleased) {
  ReviewSession s(dir.path());
  // Pulled before the card opens, so the view never sees this trigger up. Three seconds of aiming
  // at a button, well past the start delay, must then do nothing.
  s.Trigger(1, true);
  s.Open(ReportWithRows(9));
  s.AimAt(1, "MoreDetails");
  s.Wait(3);
  EXPECT_EQ(s.view->CurrentPage(), 0);

  s.PullAgain(1);
  EXPECT_EQ(s.view->CurrentPage(), 1);
  s.Wait(1);  // held on: one press is one page
  EXPECT_EQ(s.view->CurrentPage(), 1);
}

TEST_F(ReviewInputTest, APressBeforeTheCardIsReadyFiresWhenItIs) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(9));
  // Taken right after opening, from the engine's own clock, so the test follows kStartDelay if it
  // changes.
  const float readyAt = s.engine.time().unscaledTime() + PicoTrainingReviewView::kStartDelay;
  s.AimAt(1, "MoreDetails");
  s.Wait(0.5);
  // Unlike in the test above, the trigger was up when the card opened, so this pull counts. It
  // comes too early and is kept down until the card is ready.
  s.Trigger(1, true);
  // -1 means no page turn yet. If none comes within 150 frames the value stays negative and the
  // first check below fails, so the loop cannot hang.
  float pagedAt = -1;
  for (int frame = 0; frame < 150 && pagedAt < 0; ++frame) {
    s.Frame();
    if (s.view->CurrentPage() == 1) pagedAt = s.engine.time().unscaledTime();
  }
  EXPECT_GE(pagedAt, readyAt);
  // The press has to act on the first frame at or after readiness: not before it, and not a frame
  // late.
  EXPECT_LT(pagedAt, readyAt + testing::kFrameSeconds);
}

TEST_F(ReviewInputTest, TheGazeDwellPressesOnlyWhileNoControllerRayIsOnAButton) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(2));
  s.LookAt("ReadAndFinish");
  s.AimAt(0, "MoreDetails");  // resting on the other button, trigger untouched
  s.Wait(5);
  EXPECT_EQ(s.acknowledged, 0);

  // The five seconds spent looking while the ray rested on a button count for nothing. The dwell
  // starts only now, and must end between 2.9 and 3.05 seconds.
  s.AimAway(0);
  s.Wait(2.9);
  EXPECT_EQ(s.acknowledged, 0);
  s.Wait(0.15);
  EXPECT_EQ(s.acknowledged, 1);
}

TEST_F(ReviewInputTest, LookingAwayRestartsTheDwell) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(9));
  // Lets the start delay pass first, so that the times below are dwell time alone.
  s.Wait(1.3);
  s.LookAt("MoreDetails");
  s.Wait(2);
  s.LookAt("ReadAndFinish");
  s.Wait(2);
  s.LookAt("MoreDetails");
  // MoreDetails has now been looked at for 2 + 2.9 = 4.9 seconds in two visits, longer than a
  // dwell, yet the page stays. Only the unbroken time of the current visit counts.
  s.Wait(2.9);
  EXPECT_EQ(s.view->CurrentPage(), 0);
  s.Wait(0.15);
  EXPECT_EQ(s.view->CurrentPage(), 1);
  EXPECT_EQ(s.acknowledged, 0);
}

TEST_F(ReviewInputTest, AcknowledgingCallsBackOnceAndThenNothingResponds) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(9));
  s.AimAt(1, "ReadAndFinish");
  s.Wait(1.3);
  s.Press(1);
  EXPECT_EQ(s.acknowledged, 1);
  EXPECT_TRUE(s.view->Acknowledged());

  // Every way of pressing is tried again: trigger, a gaze of four seconds on each button, and the
  // view's own methods. The callback count and the page must not move.
  s.AimAt(1, "MoreDetails");
  s.Press(1);
  s.LookAt("MoreDetails");
  s.Wait(4);
  s.LookAt("ReadAndFinish");
  s.Wait(4);
  s.view->NextPage();
  s.view->ConfirmRead();
  s.Frame();
  EXPECT_EQ(s.acknowledged, 1);
  EXPECT_EQ(s.view->CurrentPage(), 0);
  EXPECT_EQ(s.Text("PageNumber"), "1 / 3");
}

TEST_F(ReviewInputTest, ARayShowsWhereItPointsAndAControllerThatConnectsWithItsTriggerHeldWaits) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(9));
  // This reference is used to the end of the test, across a page turn, so the pointer node must
  // not be redrawn with the page.
  const vorn::LineRenderer& ray = *s.view->node().FindChild("ReviewPointer1")->GetComponent<vorn::LineRenderer>();
  s.AimAt(1, "MoreDetails");
  s.Frame();
  ASSERT_TRUE(ray.enabled());
  EXPECT_EQ(ray.sharedMaterial()->color(), PicoTrainingReviewView::kRayOnButtonColor);
  // The line ends on the button's hit box, a little in front of the quad.
  const Vector3 end = s.view->node().InverseTransformPoint(ray.GetPosition(1));
  EXPECT_NEAR(end.x, -0.47f, 0.05f);
  EXPECT_NEAR(end.y, -0.73f, 0.05f);
  EXPECT_NEAR(end.z, -0.01f - 0.015f, 1e-3f);

  s.AimAway(1);
  s.Frame();
  EXPECT_EQ(ray.sharedMaterial()->color(), PicoTrainingReviewView::kRayIdleColor);
  // A ray that hits no button is drawn three units long.
  EXPECT_NEAR(glm::length(ray.GetPosition(1) - ray.GetPosition(0)), 3, 1e-4f);

  s.session.input.connected[1] = false;
  s.Frame();
  EXPECT_FALSE(ray.enabled());
  s.AimAt(1, "MoreDetails");
  // Pulled while disconnected. On connecting, the trigger is already down, which must not be taken
  // for a new press.
  s.Trigger(1, true);
  s.Wait(2);
  s.session.input.connected[1] = true;
  s.Wait(1);
  EXPECT_TRUE(ray.enabled());
  EXPECT_EQ(s.view->CurrentPage(), 0);
  s.PullAgain(1);
  EXPECT_EQ(s.view->CurrentPage(), 1);

  // The ray goes away with the link although connected[1] is still true.
  s.session.input.controllerLink = false;
  s.Frame();
  EXPECT_FALSE(ray.enabled());
}

TEST_F(ReviewInputTest, PauseAndResumeRestartTheDwellAndWantTheTriggerLetGoAgain) {
  ReviewSession s(dir.path());
  s.Open(ReportWithRows(9));
  s.AimAt(1, "MoreDetails");
  s.Wait(1.5);
  s.engine.SetPaused(true);
  s.Trigger(1, true);  // pressed while the headset was off
  s.engine.SetPaused(false);
  s.Wait(1);
  EXPECT_EQ(s.view->CurrentPage(), 0) << "the trigger was not seen up since the pause";

  s.Trigger(1, false);
  // The ray has to leave the button, or the gaze dwell below would not run at all.
  s.AimAway(1);
  s.LookAt("ReadAndFinish");
  s.Wait(2);
  s.engine.SetPaused(true);
  s.engine.SetPaused(false);
  // Half a second until the card is ready again, then the whole dwell.
  s.Wait(3.4);
  EXPECT_EQ(s.acknowledged, 0);
  // The half second and the three of the dwell make 3.5, which lies between 3.4 and 3.6. Had the
  // two seconds from before the pause been kept, the card would have been acknowledged much
  // sooner.
  s.Wait(0.2);
  EXPECT_EQ(s.acknowledged, 1);
}

class BrokenReport : public ReviewInputTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BrokenReport, EndsOnAPageThePersonCanAcknowledge) {
  ReviewSession s(dir.path());
  s.Open(GetParam());
  EXPECT_FALSE(s.Text("PageNumber").empty());
  s.LookAt("ReadAndFinish");
  // Start delay plus one dwell, with a little to spare.
  s.Wait(1.25 + 3.1);
  EXPECT_EQ(s.acknowledged, 1);
  const auto warnings = s.session.hosted.log.Messages(vorn::LogLevel::Warning);
  // The leading :: is needed because plain `testing` here is the namespace that holds
  // ReviewSession. Contains is found without it through the type of its argument.
  EXPECT_THAT(warnings, Contains(::testing::StartsWith("[PicoTrainingReview] Training report: ")));
}

// The third text keeps its page, with defaults in place of the wrong values. The others leave no
// page to show and end on the default report.
INSTANTIATE_TEST_SUITE_P(Kinds, BrokenReport,
                         ::testing::Values("Summary: all fine", R"({"pages": [null]})",
                                           R"({"score": "high", "pages": [{"title": 5, "rows": [null]}]})",
                                           R"({"pages": [)" + std::string(5000, '[') + std::string(5000, ']') + "]}"));

TEST_F(ReviewInputTest, WithoutAHeadTheCardStandsAheadOfTheOriginAndOnlyControllersPress) {
  ReviewSession s(dir.path());
  // False opens the card without a head. There is then no pose to follow, so the card takes a
  // fixed place and no turn, and looking at a button for five seconds presses nothing.
  PicoTrainingReviewView& view = s.Open(ReportWithRows(2), false);
  EXPECT_EQ(view.node().position(), Vector3(0, 0, PicoTrainingReviewView::kDistance));
  EXPECT_EQ(view.node().rotation(), vorn::math::Identity());
  s.LookAt(s.Shown("ReadAndFinish")->position());
  s.Wait(5);
  EXPECT_EQ(s.acknowledged, 0);
  s.AimAt(1, "ReadAndFinish");
  s.Press(1);
  EXPECT_EQ(s.acknowledged, 1);
}

TEST_F(ReviewInputTest, TheCardIsPlacedOnceAlongTheHeadsGaze) {
  ReviewSession s(dir.path());
  // The head turns before the card opens, since its pose at that moment decides the place. The
  // direction (1, 0, 1) is level and halfway between the x and z axes.
  s.LookAt(Vector3(2, 1.6f, 2));
  s.Frame();
  PicoTrainingReviewView& view = s.Open(ReportWithRows(2));
  const Vector3 head = s.session.head->position();
  const Vector3 placed = view.node().position();
  EXPECT_NEAR(glm::length(placed - head), PicoTrainingReviewView::kDistance, 1e-4f);
  EXPECT_NEAR(vorn::math::Angle(view.node().forward(), Vector3(1, 0, 1)), 0, 0.01f);
  s.LookAt(Vector3(-2, 1, 1));
  s.Wait(1);
  // Compared exactly: the card must not follow the head at all after it is placed.
  EXPECT_EQ(view.node().position(), placed);
}

}  // namespace
}  // namespace vantrel::pico
