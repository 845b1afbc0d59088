// Runs the built vantrel program on small scenes and checks what it says and leaves behind.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/host_events.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using Outcome = vantrel::testing::ProgramOutcome;
using vantrel::testing::HostEventNames;

Outcome Vantrel(const std::string& arguments) { return vantrel::testing::RunVantrel(arguments); }

class RunCommand : public ::testing::Test {
 protected:
  Outcome Run(const std::string& arguments) {
    return Vantrel("run " + arguments + " --data-dir " + data_.path().string() + " --no-progress");
  }
  TempDir data_;
  TempDir files_;
};

TEST_F(RunCommand, RunsTheRequestedNumberOfFramesAndSaysWhereItsOutputsAre) {
  const Outcome run = Run("test_rig --frames 30");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ran 30 frames (0.39 s at 75 Hz), ended by the frame limit"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("outputs under " + data_.path().string()), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  events.jsonl"), std::string::npos) << run.output;
  EXPECT_EQ(HostEventNames(data_ / "events.jsonl"), std::vector<std::string>{"hostStarted"});
  EXPECT_NE(run.output.find("sound: silent"), std::string::npos) << run.output;  // headless runs play no sound
}

TEST_F(RunCommand, SecondsCountRunTimeAtTheGivenRateWithAnInputScript) {
  const Outcome run = Run("test_rig --seconds 2 --rate 10 --input look_around");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ran 20 frames"), std::string::npos) << run.output;
}

TEST_F(RunCommand, PreferencesAreWrittenBeforeTheSceneStarts) {
  const Outcome run = Run("test_rig --frames 1 --pref pico_presentation.graph_type=research --pref pico_presentation.graphs=false");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(data_ / "shared_prefs" / "pico_presentation.xml");
  const std::string xml{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(xml.find("<string name=\"graph_type\">research</string>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<boolean name=\"graphs\" value=\"false\" />"), std::string::npos) << xml;
  EXPECT_NE(run.output.find("  shared_prefs/pico_presentation.xml"), std::string::npos) << run.output;
}

TEST_F(RunCommand, RelayOptionPointsTheScenesRelayClientElsewhere) {
  const Outcome run = Run("test_relay --frames 3 --relay ws://127.0.0.1:9/probe");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("last status: relay "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" ws://127.0.0.1:9/probe "), std::string::npos) << run.output;
  // A scene without a relay client takes the option too.
  EXPECT_EQ(Run("test_rig --frames 1 --relay ws://127.0.0.1:9/probe").exitCode, 0);
}

struct Failure {
  std::string name;
  std::string scene;      // written to a file when it starts with '{'
  std::string arguments;  // "{files}" stands for a folder holding bad_input.json
  int exitCode;
  std::string message;
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class RunFailures : public RunCommand, public ::testing::WithParamInterface<Failure> {};

TEST_P(RunFailures, EndWithTheirOwnCodeAndSayWhy) {
  const Failure& f = GetParam();
  std::string scene = f.scene;
  if (scene.starts_with("{")) {
    std::ofstream(files_ / "scene.json") << scene;
    scene = (files_ / "scene.json").string();
  }
  std::ofstream(files_ / "bad_input.json") << R"({"keys": [{"at": 1, "key": "MENU"}]})";
  std::string arguments = f.arguments;
  if (auto at = arguments.find("{files}"); at != std::string::npos) arguments.replace(at, 7, files_.path().string());
  const Outcome run = Run(scene + " --frames 5 " + arguments);
  EXPECT_EQ(run.exitCode, f.exitCode) << run.output;
  EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailures,
    ::testing::Values(
        Failure{"SceneError",
                R"({"nodes": [{"name": "Rig", "components": [{"type": "HeadsetCameraRig", "settings": {"Head": "Rig/Nowhere"}}]}]})",
                "", 3, "/nodes/0/components/0/settings/Head (node Rig, HeadsetCameraRig.Head): dangling reference"},
        Failure{"UnknownComponent", R"({"nodes": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})", "", 3,
                "/nodes/0/components/0/type: unknown component type \"NoSuchThing\""},
        Failure{"MissingScene", "no_such_scene", "", 3, "no_such_scene.json: /: cannot read the file"},
        Failure{"BadRelay", "test_rig", "--relay http://h:1/p", 2, "--relay http://h:1/p: only ws:// addresses"},
        Failure{"BadSet", "test_rig", "--set PicoEyeTrackingStatus.EnableEyeTracking=maybe", 2,
                "PicoEyeTrackingStatus.EnableEyeTracking: expected a boolean"},
        Failure{"BadExtra", "test_rig", "--extra =5", 2, "--extra =5: expected NAME=VALUE"},
        Failure{"BadInput", "test_rig", "--input {files}/bad_input.json", 2, "/keys/0/key: unknown key \"MENU\""},
        Failure{"MissingReviewReport", "training", "--review-report {files}/nope.json", 2,
                "/nope.json: cannot be read: No such file or directory"},
        Failure{"ReviewReportFolder", "review", "--review-report {files}", 2, ": is a folder, not a report file"},
        Failure{"UnknownOption", "test_rig", "--bogus", 2, "--bogus"}),
    [](const auto& info) { return info.param.name; });

TEST_F(RunCommand, AReviewReportThatDoesNotFitIsNamedAtTheStartAndOnceWhenShown) {
  std::ofstream(files_ / "cut.json") << R"({"title": "Summary", "pages": [{"title": "A")";
  const Outcome run = Run("review --frames 5 --review-report " + (files_ / "cut.json").string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string start = "run: --review-report " + (files_ / "cut.json").string() + ": not readable as JSON";
  EXPECT_EQ(run.output.find(start), 0u) << run.output;
  // The card's own warning: one line, saying what was wrong and what is shown.
  const std::string shown = "[PicoTrainingReview] Training report: ";
  const auto at = run.output.find(shown);
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(shown, at + 1), std::string::npos) << run.output;
  const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
  EXPECT_NE(line.find("not readable as JSON"), std::string::npos) << line;
  EXPECT_NE(line.find("; the default report is shown instead"), std::string::npos) << line;
}

TEST(VantrelHelp, ListsTheRunCommandAndItsOptions) {
  const Outcome help = Vantrel("run --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--seconds", "--frames", "--real-time", "--input", "--data-dir", "--extra", "--relay", "--set",
                             "Exit codes:"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  EXPECT_NE(Vantrel("--help").output.find("run"), std::string::npos);
}

}  // namespace
