// The session timer's text, its start from the host, its placement, and rebuilding the
// runtime's objects without duplicates.
#include <gmock/gmock.h>

#include "host/host_activity.hpp"
#include "world_fixture.hpp"

namespace vantrel::world_test {
namespace {

class SessionTimer : public WorldTest {
 protected:
  // The host started the session `secondsAgo` before the runtime is created.
  void StartedBeforeCreation(double secondsAgo) {
    // Call this before Build, as the runtime takes the start from the launch intent while it is
    // created. 90 gives a start 90,000 ms before the host's present time; a negative value gives
    // one in the future.
    host.launchIntent.putExtra(std::string(host::kSessionStartedMsExtra),
                               host.epochMs - static_cast<std::int64_t>(secondsAgo * 1000));
  }
  std::string TimerText() {
    return engine.scene().Find("VantrelVrSessionTimerText")->GetComponent<vorn::TextMesh>()->text();
  }
  // Visits the nodes one by one, because Find returns a single node and would hide a duplicate.
  int NodesNamed(std::string_view name) {
    int count = 0;
    engine.scene().ForEachNode([&](vorn::Node& node) { count += node.name() == name; });
    return count;
  }
};

TEST_F(SessionTimer, ContinuesFromTheHostsStartPlusTheTimeSinceTheApplicationStarted) {
  // The application has run for 2 s when the world is created.
  while (clock.Now() < 2 - 1e-9) Frame();
  // Frame steps before it advances the clock, so one more step is needed for the engine to see the
  // full 2 s. The text is then 90 + 2 = 92 s, or 00:01:32.
  engine.Step();
  StartedBeforeCreation(90);
  Build();
  EXPECT_EQ(TimerText(), "00:01:32");
  RunFor(1.5);
  EXPECT_EQ(TimerText(), "00:01:33");
}

TEST_F(SessionTimer, WithoutAHostStartCountsFromZero) {
  Build();
  EXPECT_EQ(TimerText(), "00:00:00");
  // The last step of RunFor comes up to one frame (about 0.013 s) before the end; the extra 0.02 s
  // lets that step reach 61 s.
  RunFor(61.02);
  EXPECT_EQ(TimerText(), "00:01:01");
  EXPECT_THAT(LogLines(), ::testing::Not(::testing::Contains(::testing::StartsWith("failed to resolve"))));
}

TEST_F(SessionTimer, AStartInTheFutureCountsFromZero) {
  StartedBeforeCreation(-30);
  Build();
  EXPECT_EQ(TimerText(), "00:00:00");
}

struct TextCase {
  double seconds;
  const char* text;
};

class TimerText : public SessionTimer, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TimerText, HoursMinutesAndSecondsWithAtLeastTwoDigits) {
  StartedBeforeCreation(GetParam().seconds);
  Build();
  // The qualifier is needed because inside this class the plain name TimerText means the class
  // itself and hides the inherited method.
  EXPECT_EQ(SessionTimer::TimerText(), GetParam().text);
}

// Hours do not wrap into days: 86461 s is 24:01:01, and 360000 s needs three digits.
INSTANTIATE_TEST_SUITE_P(Cases, TimerText,
                         ::testing::Values(TextCase{59, "00:00:59"}, TextCase{3599, "00:59:59"},
                                           TextCase{3600, "01:00:00"}, TextCase{86400 + 61, "24:01:01"},
                                           TextCase{360000, "100:00:00"}));

TEST_F(SessionTimer, FacesTheHeadOnItsPlateBesideTheCharts) {
  Build();
  Frame();
  const vorn::Node& text = *engine.scene().Find("VantrelVrSessionTimerText");
  const vorn::Node& plate = *engine.scene().Find("VantrelVrSessionTimerBackground");
  EXPECT_THAT(text.position(), NearVector(-0.42f, 0.72f, 2.63f));
  EXPECT_THAT(plate.position(), NearVector(-0.21f, 0.72f, 2.636f));
  const vorn::Vector3 towardsText = vorn::math::Normalized(text.position() - kEyes);
  // The text's forward axis points from the eyes through the text, away from the reader.
  EXPECT_THAT(text.forward(), NearVector(towardsText.x, towardsText.y, towardsText.z));
  EXPECT_EQ(plate.rotation(), text.rotation());
  EXPECT_EQ(text.parent(), nullptr);
}

TEST_F(SessionTimer, RebuildingReplacesTheRuntimesObjectsInsteadOfAddingMore) {
  Build();
  Frame();
  // Build has already made these objects, so the calls here are a second creation.
  runtime->CreateLiveSignalCharts();
  runtime->CreateExitGazeButton();
  Frame();
  for (const char* name : {"VantrelLiveSignalCharts", "BvpChartLine", "VantrelVrSessionTimerText",
                           "VantrelVrSessionTimerBackground", "VantrelPatientExitGazeButton"})
    EXPECT_EQ(NodesNamed(name), 1) << name;
  Frame();
  // Three short frames stay well below one second, so the rebuilt timer still reads zero.
  EXPECT_EQ(TimerText(), "00:00:00");
}

}  // namespace
}  // namespace vantrel::world_test
