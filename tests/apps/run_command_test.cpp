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

// Passes the arguments on as they are, with no data folder added. Tests that need one go through
// the fixture's Run.
Outcome Vantrel(const std::string& arguments) { return vantrel::testing::RunVantrel(arguments); }

// GoogleTest builds a new fixture for each test, so no test sees another's folders. Several Run
// calls inside one test do share data_, so preferences and copied files from an earlier run are
// still there for the next unless the test deletes them.
class RunCommand : public ::testing::Test {
 protected:
  Outcome Run(const std::string& arguments) {
    return Vantrel("run " + arguments + " --data-dir " + data_.path().string() + " --no-progress");
  }
  // data_ takes what the program writes, while files_ holds the inputs a test prepares, so checks
  // on the outputs never meet the test's own files.
  TempDir data_;
  TempDir files_;
};

TEST_F(RunCommand, RunsTheRequestedNumberOfFramesAndSaysWhereItsOutputsAre) {
  const Outcome run = Run("test_rig --frames 30");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The time is that of the last frame, with the first one at 0: 29 / 75 = 0.387, shown as 0.39.
  // Dividing all 30 frames by 75 would give 0.40.
  EXPECT_NE(run.output.find("ran 30 frames (0.39 s at 75 Hz), ended by the frame limit"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("outputs under " + data_.path().string()), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  events.jsonl"), std::string::npos) << run.output;
  // The whole list is compared, so any event besides hostStarted fails the test.
  EXPECT_EQ(HostEventNames(data_ / "events.jsonl"), std::vector<std::string>{"hostStarted"});
  EXPECT_NE(run.output.find("sound: silent"), std::string::npos) << run.output;  // headless runs play no sound
}

TEST_F(RunCommand, SecondsCountRunTimeAtTheGivenRateWithAnInputScript) {
  // 2 s at 10 Hz make 20 frames; at the 75 Hz of the test above they would be 150.
  const Outcome run = Run("test_rig --seconds 2 --rate 10 --input look_around");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ran 20 frames"), std::string::npos) << run.output;
}

TEST_F(RunCommand, PreferencesAreWrittenBeforeTheSceneStarts) {
  // Neither preference names a type, so the value decides: false is stored as a boolean element
  // and research as a string. The part before the first dot names the XML file.
  const Outcome run = Run("test_rig --frames 1 --pref pico_presentation.graph_type=research --pref pico_presentation.graphs=false");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(data_ / "shared_prefs" / "pico_presentation.xml");
  const std::string xml{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(xml.find("<string name=\"graph_type\">research</string>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<boolean name=\"graphs\" value=\"false\" />"), std::string::npos) << xml;
  EXPECT_NE(run.output.find("  shared_prefs/pico_presentation.xml"), std::string::npos) << run.output;
}

// A missing file gives an empty string instead of an error, so a caller's search for an element
// then fails as an ordinary expectation.
std::string Xml(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(RunCommand, PreferencesTakeAGivenTypeAndKeysMayHoldColons) {
  const std::pair<std::string, std::string> cases[] = {
      {"pico_movie.path:string=42", R"(<string name="path">42</string>)"},
      {"pico_presentation.head_locked:boolean=false", R"(<boolean name="head_locked" value="false" />)"},
      {"pico_presentation.breathing:bool=true", R"(<boolean name="breathing" value="true" />)"},
      {"pico_presentation.inhale_ticks:int=-3", R"(<int name="inhale_ticks" value="-3" />)"},
      {"pico_presentation.last_ms:long=1797543817120", R"(<long name="last_ms" value="1797543817120" />)"},
      {"pico_presentation.gain:float=1.5", R"(<float name="gain" value="1.5" />)"},
      {"pico_presentation.note:string=true", R"(<string name="note">true</string>)"},
      {"pico_movie.projection:file:///m/lake.mp4=180_sbs", R"(<string name="projection:file:///m/lake.mp4">180_sbs</string>)"},
      {"pico_movie.projection:file:///m/a.mp4:string=360", R"(<string name="projection:file:///m/a.mp4">360</string>)"},
  };
  std::string options = "test_rig --frames 1";
  // All cases go into a single run, so values meant for the same file must add up there and not
  // replace each other.
  for (const auto& [pref, element] : cases) options += " --pref '" + pref + "'";
  const Outcome run = Run(options);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The two files are joined so that each element can be looked up without the table having to say
  // which file holds it.
  const std::string xml = Xml(data_ / "shared_prefs" / "pico_presentation.xml") + Xml(data_ / "shared_prefs" / "pico_movie.xml");
  for (const auto& [pref, element] : cases) EXPECT_NE(xml.find(element), std::string::npos) << pref << "\n" << xml;
}

// The key is "projection:" followed by the movie's path. The first case sets no path and so gets
// the default movie's; the second must use the path set by --pref in the same command.
TEST_F(RunCommand, ProjectionIsStoredForTheMovieTheTrainingWillPlay) {
  struct Case {
    std::string options;
    std::string element;
  };
  const Case cases[] = {
      {"--projection 180_sbs",
       R"(<string name="projection:/storage/emulated/0/Android/data/com.tindral.FernGate/files/internal/345/360_GI_TheRiver.mp4">180_sbs</string>)"},
      {"--pref pico_movie.path=file:///m/lake.mp4 --projection 360_tb", R"(<string name="projection:file:///m/lake.mp4">360_tb</string>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // The cases share data_, so a path or projection stored by one would otherwise still be there
    // for the next and could decide its result.
    std::filesystem::remove_all(data_ / "shared_prefs");
    const Outcome run = Run("test_rig --frames 1 " + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(Xml(data_ / "shared_prefs" / "pico_movie.xml").find(c.element), std::string::npos)
        << Xml(data_ / "shared_prefs" / "pico_movie.xml");
  }
  // An unknown projection is a bad option and ends with code 2.
  EXPECT_EQ(Run("test_rig --frames 1 --projection 270").exitCode, 2);
}

// The order of the runs matters. Those that must not place the movie come first, because once a
// run has put it under sdcard/Android the checks that the folder is absent could no longer pass.
TEST_F(RunCommand, TheSampleMovieIsPutInPlaceOnlyWhenTheTrainingWillPlayIt) {
  const std::string sample = "run: the sample 360 movie plays from /storage/emulated/0/";
  const Outcome other = Run("training --frames 1 --pref pico_movie.path=/sdcard/Movies/missing.mp4");
  EXPECT_EQ(other.output.find(sample), std::string::npos) << other.output;
  EXPECT_FALSE(std::filesystem::exists(data_ / "sdcard" / "Android"));
  const Outcome mistyped = Run("training --frames 1 --pref pico_movie.path:int=3");
  EXPECT_EQ(mistyped.output.find(sample), std::string::npos) << mistyped.output;  // the training plays nothing then
  EXPECT_FALSE(std::filesystem::exists(data_ / "sdcard" / "Android"));
  // The mistyped path is still stored from the run before. With it gone the next runs fall back to
  // the default movie, so in the --set run only the bad option can be what keeps the sample away.
  std::filesystem::remove(data_ / "shared_prefs" / "pico_movie.xml");
  // A bad option ends the run before the movie is copied or said.
  const Outcome badSet = Run("training --frames 1 --set Nope.Field=1");
  EXPECT_EQ(badSet.exitCode, 2) << badSet.output;
  EXPECT_EQ(badSet.output.find(sample), std::string::npos) << badSet.output;
  EXPECT_FALSE(std::filesystem::exists(data_ / "sdcard" / "Android"));
  // The same folder with nothing but defaults does get the movie, which also shows that the runs
  // above were searched for the right words.
  const Outcome plain = Run("training --frames 1");
  EXPECT_NE(plain.output.find(sample), std::string::npos) << plain.output;
  EXPECT_TRUE(std::filesystem::exists(data_ / "sdcard" / "Android"));
}

TEST_F(RunCommand, RelayOptionPointsTheScenesRelayClientElsewhere) {
  // Only the address in the status is checked, not the state of the connection, so no relay has to
  // be running.
  const Outcome run = Run("test_relay --frames 3 --relay ws://127.0.0.1:9/probe");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("last status: relay "), std::string::npos) << run.output;
  // The spaces on both sides make the match cover the whole address, so an added or missing part
  // at either end fails.
  EXPECT_NE(run.output.find(" ws://127.0.0.1:9/probe "), std::string::npos) << run.output;
  // The port of a ws:// address without one is 80; an IPv6 host keeps its brackets.
  for (const auto& [given, shown] : {std::pair{"ws://127.0.0.1/ws", " ws://127.0.0.1:80/ws "},
                                     std::pair{"ws://[::1]:9/ws", " ws://[::1]:9/ws "}}) {
    const Outcome other = Run(std::string("test_relay --frames 3 --relay ") + given);
    EXPECT_EQ(other.exitCode, 0) << other.output;
    EXPECT_NE(other.output.find(shown), std::string::npos) << other.output;
  }
  // A scene without a relay client takes the option too.
  EXPECT_EQ(Run("test_rig --frames 1 --relay ws://127.0.0.1:9/probe").exitCode, 0);
}

struct Failure {
  std::string name;
  std::string scene;      // written to a file when it starts with '{'
  std::string arguments;  // "{files}" stands for a folder holding bad_input.json
  // The table expects 3 when the scene cannot be loaded, and 2 for a bad option or a bad file
  // named by one.
  int exitCode;
  // Searched for as a part of the output, so a row can leave out the temporary folder's path and
  // start at "/nope.json".
  std::string message;
};
// GoogleTest finds this by argument type and prints the row's name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

// RunCommand already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RunFailures : public RunCommand, public ::testing::WithParamInterface<Failure> {};

TEST_P(RunFailures, EndWithTheirOwnCodeAndSayWhy) {
  const Failure& f = GetParam();
  std::string scene = f.scene;
  // A scene given as JSON is written out and replaced by its path; any other value, such as
  // test_rig, is passed on as a scene name.
  if (scene.starts_with("{")) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(files_ / "scene.json") << scene;
    scene = (files_ / "scene.json").string();
  }
  std::ofstream(files_ / "bad_input.json") << R"({"keys": [{"at": 1, "key": "MENU"}]})";
  std::string arguments = f.arguments;
  // 7 is the length of "{files}". Only the first occurrence is replaced, so a row can use it once.
  if (auto at = arguments.find("{files}"); at != std::string::npos) arguments.replace(at, 7, files_.path().string());
  // Every row gets the five-frame limit. Frames 0 to 4 at 75 Hz end at 4 / 75 = 0.053 s, which is
  // why a screenshot at 0.06 s is refused.
  const Outcome run = Run(scene + " --frames 5 " + arguments);
  EXPECT_EQ(run.exitCode, f.exitCode) << run.output;
  EXPECT_NE(run.output.find(f.message), std::string::npos) << run.output;
}

// Each row's name becomes part of its test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailures,
    ::testing::Values(
        Failure{"SceneError",
                R"({"nodes": [{"name": "Rig", "components": [{"type": "HeadsetCameraRig", "settings": {"Head": "Rig/Nowhere"}}]}]})",
                "", 3, "/nodes/0/components/0/settings/Head (node Rig, HeadsetCameraRig.Head): dangling reference"},
        Failure{"UnknownComponent", R"({"nodes": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})", "", 3,
                "/nodes/0/components/0/type: unknown component type \"NoSuchThing\""},
        Failure{"MissingScene", "no_such_scene", "", 3, "no_such_scene.json: cannot read the file"},
        Failure{"BadRelay", "test_rig", "--relay http://h:1/p", 2, "--relay: invalid URI 'http://h:1/p': it does not start with ws://"},
        Failure{"BadRelayPort", "test_rig", "--relay ws://h:x/p", 2, "--relay: invalid URI 'ws://h:x/p': the port is not a decimal number"},
        Failure{"BadSet", "test_rig", "--set PicoEyeTrackingStatus.EnableEyeTracking=maybe", 2,
                "PicoEyeTrackingStatus.EnableEyeTracking: expected a boolean"},
        Failure{"BadExtra", "test_rig", "--extra =5", 2, "--extra =5: expected NAME=VALUE"},
        Failure{"BadInput", "test_rig", "--input {files}/bad_input.json", 2, "/keys/0/key: unknown key \"MENU\""},
        Failure{"PrefTypeDoesNotFit", "test_rig", "--pref pico_presentation.inhale_ticks:int=abc", 2,
                "--pref pico_presentation.inhale_ticks:int=abc: \"abc\" is not a 32-bit integer"},
        Failure{"PrefBooleanDoesNotFit", "test_rig", "--pref pico_presentation.graphs:boolean=yes", 2,
                "\"yes\" is not true or false"},
        Failure{"MissingReviewReport", "training", "--review-report {files}/nope.json", 2,
                "/nope.json: cannot be read: No such file or directory"},
        Failure{"ReviewReportFolder", "review", "--review-report {files}", 2, ": is a folder, not a report file"},
        Failure{"UnknownOption", "test_rig", "--bogus", 2, "--bogus"},
        // The host would take any other code as Hebrew: a typo must not give a right-to-left interface.
        Failure{"LanguageInCapitals", "test_rig", "--language EN", 2, "--language: EN not in {en,he,iw,ar,ru,es,fr}"},
        Failure{"LanguageWithRegion", "test_rig", "--language en-US", 2, "en-US not in {en,he,iw,ar,ru,es,fr}"},
        // Options that would otherwise do nothing without a word. The table's runs stop after 5 frames at 75 Hz.
        Failure{"ScreenshotAfterTheTimeLimit", "test_rig", "--seconds 1 --screenshot-at 1", 2,
                "--screenshot-at 1: the run ends before that (--seconds 1)"},
        Failure{"ScreenshotAfterTheLastFrame", "test_rig", "--screenshot-at 0.06", 2,
                "--screenshot-at 0.06: the run ends before that (--frames 5 at 75 Hz)"},
        Failure{"UnknownHostMethod", "test_rig", "--host-missing getUILanguage", 2,
                "--host-missing: getUILanguage not in {getUiLanguage,registerTrainingReviewTarget,"},
        Failure{"RateAboveTheLimit", "test_rig", "--rate 100000", 2, "--rate: Value 100000 not in range"}),
    [](const auto& info) { return info.param.name; });

// A report that cannot be parsed does not end the run, unlike a missing file or a folder, which
// the table above expects to give code 2.
TEST_F(RunCommand, AReviewReportThatDoesNotFitIsNamedAtTheStartAndOnceWhenShown) {
  std::ofstream(files_ / "cut.json") << R"({"title": "Summary", "pages": [{"title": "A")";
  const Outcome run = Run("review --frames 5 --review-report " + (files_ / "cut.json").string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string start = "run: --review-report " + (files_ / "cut.json").string() + ": not readable as JSON";
  // Position 0 means that the warning is the very first thing printed, before any output of the
  // scene.
  EXPECT_EQ(run.output.find(start), 0u) << run.output;
  // The card's own warning: one line, saying what was wrong and what is shown.
  const std::string shown = "[PicoTrainingReview] Training report: ";
  const auto at = run.output.find(shown);
  ASSERT_NE(at, std::string::npos) << run.output;
  // Searching again from just past the first match shows that the card warns once, although the
  // run goes on for several frames.
  EXPECT_EQ(run.output.find(shown, at + 1), std::string::npos) << run.output;
  // Cutting out the one line makes both phrases below prove themselves on it; the start-up warning
  // also holds the first phrase and would satisfy a search of the whole output. If no newline
  // follows, substr stops at the end of the text.
  const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
  EXPECT_NE(line.find("not readable as JSON"), std::string::npos) << line;
  EXPECT_NE(line.find("; the default report is shown instead"), std::string::npos) << line;
}

// Help needs neither a scene nor a data folder, so this test does without the fixture.
TEST(VantrelHelp, ListsTheRunCommandAndItsOptions) {
  const Outcome help = Vantrel("run --help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--seconds", "--frames", "--real-time", "--input", "--data-dir", "--extra", "--relay", "--set",
                             "Exit codes:"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  EXPECT_NE(Vantrel("--help").output.find("run"), std::string::npos);
}

}  // namespace
