// The diagnostics log: its file and fallback, the state report, relay change lines and the
// panel heartbeat.
#include <algorithm>

#include <gmock/gmock.h>

#include "world_fixture.hpp"
#include "xr/camera_rig.hpp"

namespace vantrel::world_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The report: 22 lines, then 3 about the panel and 4 about the client when they are set.
std::vector<std::string> Report(const std::vector<std::string>& lines, bool panel, bool client) {
  // When the log holds no "phase=start", begin equals the end, so the length below comes out as 0
  // and the result is empty.
  const auto begin = std::find(lines.begin(), lines.end(), "phase=start");
  // Cutting the length to what is left keeps a short log from being read past its end; the caller
  // then sees the gap as a size or element mismatch. With panel and client the full length is 22 +
  // 3 + 4 = 29.
  const auto length = std::min<std::ptrdiff_t>(22 + (panel ? 3 : 0) + (client ? 4 : 0), lines.end() - begin);
  return {begin, begin + length};
}

// What follows the report.
std::vector<std::string> AfterReport(const std::vector<std::string>& lines, bool panel, bool client) {
  // There is no clamp here: the log must already hold the whole report, so run a frame first and
  // pass the flags the scene was built with.
  const auto begin = std::find(lines.begin(), lines.end(), "phase=start") + 22 + (panel ? 3 : 0) + (client ? 4 : 0);
  return {begin, lines.end()};
}

// The world scene's rig (tracking origin on the floor, the camera offset at the seated eye
// height), and a world root apart from it that (wrongly) holds a hand anchor with two
// same-named children.
void RigAndLandscape(vorn::Scene& scene) {
  vorn::Node& origin = scene.CreateNode("XR Origin");
  // -0.2 here plus 1.2 on the offset puts a camera resting on the offset at height 1.0, the y of
  // the reported camera pose.
  origin.SetLocalPosition({0, -0.2f, 0});
  origin.AddComponent<xr::CameraRig>();
  vorn::Node& offset = scene.CreateNode("Camera Offset", &origin);
  offset.SetLocalPosition({0, 1.2f, 0});
  // Having no parent makes the report call the player root separate from the world root. Its
  // descendants add up to 5: the cluster, the ring, the anchor and two Glow nodes; the root itself
  // is not counted.
  vorn::Node& world = scene.CreateNode("VantrelWorldRoot");
  scene.CreateNode("VantrelFrontLeftCluster", &world);
  scene.CreateNode("VantrelHorizonRing", &world).SetActive(false);  // counted, but not found by name
  vorn::Node& anchor = scene.CreateNode("LeftHandAnchor", &world);
  scene.CreateNode("Glow", &anchor);
  scene.CreateNode("Glow", &anchor);
  vorn::Node& panelRoot = scene.CreateNode("VantrelDataPanelRoot");
  scene.CreateNode("Title", &panelRoot).AddComponent<vorn::TextMesh>();
}

class StateReport : public WorldTest {
 protected:
  // Puts the main camera under the rig's camera offset, turned a quarter to the right.
  void MoveCameraIntoRig() {
    // Build creates the camera before it calls the author callback, so the pointer is already set
    // there. RigAndLandscape has to run first, because the offset is looked up by name.
    vorn::Node& cameraNode = camera->node();
    cameraNode.SetParent(engine.scene().Find("Camera Offset"), false);
    cameraNode.SetLocalPosition({0, 0, 0});
    cameraNode.SetLocalEulerAngles({0, 90, 0});
  }
};

TEST_F(StateReport, DescribesTheSceneAndTheRelayInOrder) {
  Build({}, [&](vorn::Scene& scene) {
    RigAndLandscape(scene);
    MoveCameraIntoRig();
  });
  // The report is written during the first frame, not by Build.
  Frame();
  // ElementsAre fixes both the order and the number of the 29 lines. Nothing was sent to the
  // client, hence the not_started texts, the zero counts and the age of -1. Both Glow nodes are in
  // the object count, but their name is listed once.
  EXPECT_THAT(Report(LogLines(), true, true),
              ElementsAre("phase=start", "active scene=VantrelWorld", "xr active=True",
                          "camera pose=pos(0.00,1.00,0.00) rot(0.0,90.0,0.0)", "tracked pose driver present=True",
                          "active cameras=Main Camera", "world root found=True",
                          "player root separate from world root=True", "world object count=5",
                          "forbidden world objects under camera hierarchy=LeftHandAnchor, Glow",
                          "focus orb found=False", "front-left cluster found=True", "front-right cluster found=False",
                          "left-side cluster found=False", "right-side cluster found=False",
                          "back-left cluster found=False", "back-right cluster found=False",
                          "rear tree line found=False", "horizon ring found=False", "proof markers found=False",
                          "live panel found=False", "websocket client found=True",
                          "live panel parse status=not_started", "live panel updates=0", "live panel errors=0",
                          "websocket endpoint=ws://127.0.0.1:8080/ws", "websocket status=not_started",
                          "websocket parse status=not_started", "websocket last age ms=-1"));
}

TEST_F(StateReport, WorldRootUnderTheCameraMakesEveryWorldObjectForbidden) {
  Build({}, [&](vorn::Scene& scene) {
    // With the root under the camera, ordinary names such as Tree and Rock are reported as
    // forbidden too. The two Trees share one entry, and names keep the order in which they first
    // appear.
    vorn::Node& world = scene.CreateNode("VantrelWorldRoot", &camera->node());
    scene.CreateNode("Tree", &world);
    scene.CreateNode("Tree", &world);
    scene.CreateNode("Rock", &world);
  });
  Frame();
  const auto lines = LogLines();
  EXPECT_THAT(lines, testing::Contains("forbidden world objects under camera hierarchy=Tree, Rock"));
  EXPECT_THAT(lines, testing::Contains("player root separate from world root=False"));
}

struct ReferenceCase {
  const char* name;
  bool client;
  bool panel;
  std::vector<std::string> tail;  // the report after "live panel found=False"
};

class StateReportReferences : public WorldTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(StateReportReferences, WritesOnlyTheLinesItsReferencesAllow) {
  const ReferenceCase& c = GetParam();
  Build({.client = c.client, .panel = c.panel, .camera = false, .host = true});
  Frame();
  const auto report = Report(LogLines(), c.panel, c.client);
  // ASSERT ends the test here, because the fixed indexes and begin() + 21 below would run past the
  // end of a shorter report.
  ASSERT_GE(report.size(), 22u);
  EXPECT_EQ(report[3], "camera pose=camera_missing");
  EXPECT_EQ(report[5], "active cameras=none");
  // Index 20 is the "live panel found" line, so the tail starts at 21 with the client line and the
  // optional parts.
  EXPECT_THAT(std::vector<std::string>(report.begin() + 21, report.end()), ElementsAreArray(c.tail));
  // This searches the whole log, so it also rules out relay change lines after the report. The
  // panel's lines start with "live panel" and do not match the prefix.
  if (!c.client) {
    EXPECT_THAT(LinesStartingWith("websocket "), ElementsAre("websocket client found=False"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateReportReferences,
    ::testing::Values(
        ReferenceCase{"Neither", false, false, {"websocket client found=False"}},
        // The panel copies a missing client as "websocket_missing" and counts each refresh.
        ReferenceCase{"PanelOnly",
                      false,
                      true,
                      {"websocket client found=False", "live panel parse status=websocket_missing",
                       "live panel updates=0", "live panel errors=1"}},
        ReferenceCase{"ClientOnly",
                      true,
                      false,
                      {"websocket client found=True", "websocket endpoint=ws://127.0.0.1:8080/ws",
                       "websocket status=not_started", "websocket parse status=not_started",
                       "websocket last age ms=-1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, CreationLinesComeBeforeAppStartAndGoToConsoleToo) {
  Build();
  // No frame has run yet, so these four lines come from Build alone.
  EXPECT_THAT(LogLines(), ElementsAre("VR session timer created", "patient exit gaze button created",
                                      "leaf materials resolved count=0", "app start"));
  // LogPath gives the device path; TestStorage maps it below the temporary directory, where
  // PrimaryLogFile looks.
  EXPECT_EQ(runtime->LogPath(), "/sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log");
  EXPECT_THAT(console.Messages(vorn::LogLevel::Info), testing::Contains("[VantrelVorn] app start"));
}

TEST_F(WorldTest, RelayChangeLinesOnTheFirstFrameAndThenOnlyOnChange) {
  Build({.client = true, .panel = false, .camera = true, .host = true});
  Frames(3);
  // Counters start at -1 and texts empty, so the first frame writes the zero counts too.
  EXPECT_THAT(AfterReport(LogLines(), false, true),
              ElementsAre("websocket status=not_started", "websocket reconnect attempts=0",
                          "websocket parse status=not_started", "websocket error count=0 last error=",
                          "websocket message count=0 last age ms=-1"));
  // Marks where the first frames' lines end, so that the second check sees only what the messages
  // caused.
  const auto before = LogLines().size();

  const std::string good = R"({"values":[{"bv":"512","gs":"300"}]})";
  const std::string bad = R"({"note":{"values":1}})";  // no values array of its own
  // The good message yields four lines on its first frame and none on its second. Its age is 0
  // because Frame moves the host clock after the engine step, so that step still runs at the time
  // of sending.
  Send(good);
  Frames(2);
  Send(bad);
  Frame();
  // The same bad text again leaves parse status and preview unchanged, so only the error count
  // line is written, going from 1 to 2.
  Send(bad);
  Frames(2);
  const auto lines = LogLines();
  EXPECT_THAT(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
              ElementsAre("websocket status=connected", "websocket parse status=ok",
                          "websocket message count=1 last age ms=0", "websocket payload preview=" + good,
                          "websocket parse status=invalid_payload", "websocket error count=1 last error=",
                          "websocket payload preview=" + bad, "websocket error count=2 last error="));
}

TEST_F(WorldTest, PanelHeartbeatEveryFiveSecondsOfUnscaledTimeEvenWhenTimeStands) {
  Build();
  // Scaled time now stands still while the manual clock moves on, so a heartbeat timed by scaled
  // time would stop after its first line.
  engine.time().SetTimeScale(0);
  std::vector<std::size_t> counts;
  // The times lie just before and after 5 s and 10 s. Subtracting the current time keeps them
  // absolute, so frame rounding does not add up.
  for (double until : {4.9, 5.1, 9.9, 10.1}) {
    RunFor(until - clock.Now());
    counts.push_back(LinesStartingWith("panel status ").size());
  }
  EXPECT_THAT(counts, ElementsAre(1, 2, 2, 3));
  EXPECT_EQ(LinesStartingWith("panel status ").front(),
            "panel status connected=False parse=not_started updates=0 errors=0 age ms=-1");
}

TEST_F(WorldTest, LogFallsBackToThePrivateDirectoryWhenTheDownloadFolderCannotBeWritten) {
  // A file where the folder should be: creating it fails, for root as well.
  std::filesystem::create_directories(data / "sdcard/Download");
  // The temporary stream closes at the end of this statement, so the file exists before Build
  // tries to create a folder of that name.
  std::ofstream(data / "sdcard/Download/Vantrel") << "in the way";
  Build();
  Frame();
  EXPECT_EQ(runtime->LogPath(), std::string(kPersistentDataPath) + "/logs/vorn-vantrel-vorn.log");
  // substr(1) drops the leading slash, as TestStorage does, so that the path is joined below the
  // temporary directory.
  const auto lines = LogLines(data / std::string(kPersistentDataPath).substr(1) / "logs/vorn-vantrel-vorn.log");
  EXPECT_THAT(lines, testing::Contains("app start"));
  EXPECT_THAT(lines, testing::Contains("phase=start"));
  EXPECT_FALSE(console.Contains("file log write failed"));
}

TEST_F(WorldTest, FailedAppendWarnsOnTheConsoleAndTheLineStillReachesIt) {
  Build();
  // Build has already created the log file; it must go first, since a directory cannot be created
  // over an existing file.
  std::filesystem::remove(PrimaryLogFile());
  std::filesystem::create_directory(PrimaryLogFile());  // appending to a directory fails
  runtime->WriteLog("after the failure");
  EXPECT_TRUE(console.Contains("[VantrelVorn] file log write failed: "));
  EXPECT_THAT(console.Messages(vorn::LogLevel::Info), testing::Contains("[VantrelVorn] after the failure"));
}

TEST(DiagnosticsLogTimestamp, IsUtcIsoWithSevenFractionalDigits) {
  // 2026-12-17T21:43:37.1234567Z
  const std::int64_t seconds = 1797543817;
  // The argument counts ticks of 100 ns, 10,000,000 to the second, so 1234567 ticks become the
  // fraction .1234567.
  EXPECT_EQ(DiagnosticsLog::FormatTimestamp(seconds * 10'000'000 + 1234567), "2026-12-17T21:43:37.1234567Z");
  EXPECT_EQ(DiagnosticsLog::FormatTimestamp(0), "1970-01-01T00:00:00.0000000Z");
}

}  // namespace
}  // namespace vantrel::world_test
