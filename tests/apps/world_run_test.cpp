// The world scene end to end: the built vantrel program runs it against the bundled relay
// simulator, and the person's gaze at the exit button ends the run through the full exit
// sequence. What the log file and the host's events file hold is checked.
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/background_program.hpp"
#include "../support/host_events.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using ::testing::Contains;
using ::testing::StartsWith;
using vantrel::testing::Background;

const std::string kVantrel = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel";

// The log's messages without their timestamps.
std::vector<std::string> LogMessages(const std::filesystem::path& file) {
  static const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}Z (.*)$)");
  std::vector<std::string> messages;
  std::ifstream in(file);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(text, m, line)) << text;
    messages.push_back(m[1]);
  }
  return messages;
}

std::size_t CountStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

TEST(WorldRun, FollowsTheRelaySimulatorAndLeavesThroughTheGazeExit) {
  Background relay({kVantrel, "relay", "serve", "--port", "0", "--seconds", "60"});
  const std::smatch listening = relay.WaitForLine(std::regex(R"(listening on (ws://127\.0\.0\.1:\d+/ws))"), 10);
  ASSERT_FALSE(listening.empty()) << "the relay simulator did not start";

  TempDir data;
  // Real time, so the relay's messages arrive at their own pace: the head watches the traces,
  // then rests on the exit button from 5 s on; the dwell ends the run at about 9.5 s.
  const auto run = vantrel::testing::RunVantrel("run world --real-time --seconds 20 --input world_exit --no-progress --relay " +
                          listening[1].str() + " --data-dir " + data.path().string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ended by the scene (exit code 0)"), std::string::npos) << run.output;

  const auto log = LogMessages(data / "sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log");
  EXPECT_THAT(log, Contains("app start"));
  EXPECT_THAT(log, Contains("phase=start"));
  EXPECT_THAT(log, Contains("world root found=True"));
  EXPECT_THAT(log, Contains("forbidden world objects under camera hierarchy=none"));
  EXPECT_THAT(log, Contains("websocket endpoint=" + listening[1].str()));
  EXPECT_THAT(log, Contains("websocket status=connected"));
  EXPECT_GT(CountStartingWith(log, "websocket message count="), 100u);
  EXPECT_THAT(log, Contains(StartsWith("panel status connected=True parse=ok updates=")));
  EXPECT_EQ(CountStartingWith(log, "panel status "), 2u);  // at 0 s and 5 s of the 9.5
  EXPECT_GT(CountStartingWith(log, "gsr direction="), 10u);
  EXPECT_THAT(log, Contains("full application exit requested from VR gaze: vr_gaze_exit"));
  EXPECT_EQ(log.back(), "forcing Android process exit after VR exit request");

  const auto events = vantrel::testing::HostEvents(data / "events.jsonl");
  EXPECT_THAT(vantrel::testing::HostEventNames(data / "events.jsonl"),
              ::testing::ElementsAre("hostStarted", "sendBroadcast", "killProcess"));
  const auto& broadcast = events.at(1);
  EXPECT_EQ(broadcast.at("action"), "com.vantrel.kelo2.action.VR_FULL_EXIT");
  EXPECT_EQ(broadcast.at("package"), "com.vantrel.kelo2");
  EXPECT_EQ(broadcast.at("extras").at("reason"), "vr_gaze_exit");
  // The unload 0.75 s after the broadcast, the process end 0.75 s after that.
  const auto sinceBroadcastMs = events.at(2).at("elapsedMs").as_int64() - broadcast.at("elapsedMs").as_int64();
  EXPECT_NEAR(static_cast<double>(sinceBroadcastMs), 1500, 60);
}

}  // namespace
