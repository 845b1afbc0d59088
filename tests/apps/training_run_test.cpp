// The movie training end to end: the built vantrel program runs a whole session in real time
// against the bundled relay simulator, and each way out leads to the summary, whose
// acknowledgement completes the exit. The host's events file must hold what the host
// application would have been told, in order.
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/background_program.hpp"
#include "../support/host_events.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using ::testing::ElementsAreArray;

const std::string kVantrel = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel";

std::string Media(const std::string& file) { return "file://" + std::string(VANTREL_SOURCE_DIR) + "/build/assets/" + file; }

struct WayOut {
  const char* name;
  std::string options;
  std::vector<std::string> events;
  friend void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }
};

class TrainingRun : public ::testing::TestWithParam<WayOut> {};

TEST_P(TrainingRun, EndsThroughTheSummaryAndTheHostCompletesTheExit) {
  vantrel::testing::Background relay({kVantrel, "relay", "serve", "--port", "0", "--seconds", "60"});
  const std::smatch listening = relay.WaitForLine(std::regex(R"(listening on (ws://127\.0\.0\.1:\d+/ws))"), 10);
  ASSERT_FALSE(listening.empty()) << "the relay simulator did not start";

  TempDir data;
  const auto run = vantrel::testing::RunVantrel("run training --real-time --seconds 40 --no-progress --relay " +
                                                listening[1].str() + " --data-dir " + data.path().string() + " " +
                                                GetParam().options);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ended by the scene (exit code 0)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[PicoMovie] Live sensor frames received for head-locked charts"), std::string::npos)
      << run.output;
  EXPECT_THAT(vantrel::testing::HostEventNames(data / "events.jsonl"), ElementsAreArray(GetParam().events));
  EXPECT_TRUE(std::filesystem::exists(data / "telemetry" / "stream-1.vtlm"));
}

const std::vector<std::string> kStart{"hostStarted", "openPicoTelemetry", "registerTrainingReviewTarget"};

std::vector<std::string> Events(std::initializer_list<std::string> rest) {
  std::vector<std::string> all = kStart;
  all.insert(all.end(), rest);
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, TrainingRun,
    ::testing::Values(
        // The sample 360 movie at the host's default path, and the session's deadline.
        WayOut{"Deadline", "--session-seconds 6 --input training_read",
               Events({"movieFirstFrame", "beginTrainingReview", "completeVrExit"})},
        WayOut{"AppKey", "--input training_app --pref pico_movie.path=" + Media("Movies/flat_16x9_test_card.mp4"),
               Events({"movieFirstFrame", "beginTrainingReview", "completeVrExit"})},
        WayOut{"ExitGaze", "--input training_gaze --pref pico_movie.path=" + Media("Movies/flat_16x9_test_card.mp4"),
               Events({"movieFirstFrame", "beginTrainingReview", "completeVrExit"})},
        WayOut{"HostRequest",
               "--review-at 4 --input training_read --pref pico_movie.path=" + Media("Movies/flat_16x9_test_card.mp4"),
               Events({"movieFirstFrame", "reviewRequested", "beginTrainingReview", "completeVrExit"})},
        WayOut{"HomeThenDeadline",
               "--session-seconds 6 --input training_home --pref pico_movie.path=" + Media("Movies/flat_16x9_test_card.mp4"),
               Events({"movieFirstFrame", "openSystemHome", "beginTrainingReview", "completeVrExit"})},
        // An unreadable movie is reported, and the session still ends through its deadline.
        WayOut{"UnreadableMovie", "--session-seconds 4 --input training_read --pref pico_movie.path=" + Media("Media/truncated.mp4"),
               Events({"movieStartupFailed", "beginTrainingReview", "completeVrExit"})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
