#include "desktop/host/desktop_host.hpp"

#include <fstream>
#include <span>

#include <gtest/gtest.h>

#include "android/clocks/device_clocks.hpp"
#include "android/host_message.hpp"
#include "android/java_exception.hpp"
#include "desktop/telemetry_file.hpp"
#include "host/host_activity.hpp"
#include "../support/host_events.hpp"
#include "../support/temp_dir.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace desktop {
namespace {

using vantrel::host::FetchActivity;
using vantrel::testing::HostEventNames;
using vantrel::testing::HostEvents;

class Summary : public vorn::Component, public android::HostMessageReceiver {
 public:
  int shown = 0;
  bool ReceiveHostMessage(std::string_view method, const std::string&) override {
    if (method != "ShowTrainingSummary") return false;
    ++shown;
    return true;
  }
};

class DesktopHostTest : public ::testing::Test {
 protected:
  void Start(DesktopHostOptions options = {}, const std::string& script = "") {
    if (!script.empty()) script_ = xr::simulated::ParseInputScript(script, "script.json");
    host_ = std::make_unique<DesktopHost>(engine_, directory_, *clock_, std::move(options),
                                          script.empty() ? nullptr : &script_);
    hostServices_ = ProvideHostServices(engine_.services(), *host_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine_.Step();
      manual_.Advance(0.1);
    }
  }
  vorn::ManualClock manual_;
  vorn::Engine engine_{&manual_};
  std::unique_ptr<android::DeviceClock> clock_ = android::CreateEngineDeviceClock(manual_, 1'797'543'817'000, 50'000);
  TempDir dir_;
  DataDirectory directory_{dir_.path()};
  xr::simulated::InputScript script_;
  std::unique_ptr<DesktopHost> host_;
  DesktopHostServices hostServices_;
};

TEST_F(DesktopHostTest, NotificationsAndBroadcastsGoToTheEventsFileWithTimestamps) {
  Start();
  Frames(3);  // 0.3 s on the engine clock
  auto activity = FetchActivity(engine_);
  activity->movieFirstFrame();
  activity->registerTrainingReviewTarget("PicoTraining");
  android::Intent exit("com.vantrel.kelo2.action.VR_FULL_EXIT");
  exit.setPackage(activity->getPackageName()).putExtra("reason", "vr_gaze_exit");
  activity->sendBroadcast(exit);
  activity->openSystemHome();
  activity->movieStartupFailed();
  activity.reset();
  EXPECT_EQ(host_->openReferences(), 0);

  const auto events = HostEvents(directory_.eventsFile());
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].at("event"), "hostStarted");
  EXPECT_EQ(events[1].at("event"), "movieFirstFrame");
  EXPECT_EQ(events[1].at("epochMs"), 1'797'543'817'300);
  EXPECT_EQ(events[1].at("elapsedMs"), 50'300);
  EXPECT_EQ(events[1].at("time"), "2026-12-17T21:43:37.300Z");
  EXPECT_EQ(events[2].at("target"), "PicoTraining");
  EXPECT_EQ(events[3].at("event"), "sendBroadcast");
  EXPECT_EQ(events[3].at("action"), "com.vantrel.kelo2.action.VR_FULL_EXIT");
  EXPECT_EQ(events[3].at("package"), "com.vantrel.kelo2");
  EXPECT_EQ(events[3].at("extras").at("reason"), "vr_gaze_exit");
  EXPECT_EQ(events[4].at("event"), "openSystemHome");
  EXPECT_EQ(events[5].at("event"), "movieStartupFailed");
}

TEST_F(DesktopHostTest, AnswersFromItsOptions) {
  DesktopHostOptions options;
  options.uiLanguage = "he";
  options.launchIntent.putExtra(std::string(vantrel::host::kSessionStartedMsExtra), std::int64_t{1234});
  options.sessionVideoUrl = "/sdcard/Movies/chroma.mp4";
  options.reviewReport = dir_ / "report.json";
  std::ofstream(options.reviewReport) << R"({"title": "Summary"})";
  Start(options);
  EXPECT_EQ(FetchActivity(engine_)->getUiLanguage(), "he");
  EXPECT_EQ(vantrel::host::LaunchIntentLongExtra(engine_, vantrel::host::kSessionStartedMsExtra, 0), 1234);
  EXPECT_EQ(vantrel::host::LaunchIntentLongExtra(engine_, vantrel::host::kSessionDeadlineElapsedMsExtra, 0), 0);
  EXPECT_EQ(FetchActivity(engine_)->getSessionVideoUrl(), "/sdcard/Movies/chroma.mp4");
  EXPECT_EQ(FetchActivity(engine_)->beginTrainingReview(), R"({"title": "Summary"})");
  EXPECT_EQ(vantrel::host::CurrentTimeMillis(engine_), 1'797'543'817'000);
  EXPECT_EQ(vantrel::host::ElapsedRealtime(engine_), 50'000);
}

TEST_F(DesktopHostTest, ScriptDrivesReviewRequestsSummaryMessagesVideoAndPreferences) {
  Start({}, R"({"unit": "frames", "host": [
    {"at": 2, "event": "requestReview"},
    {"at": 3, "event": "showTrainingSummary"},
    {"at": 3, "event": "sessionVideoUrl", "url": "/sdcard/v.mp4"},
    {"at": 4, "event": "setPreference", "file": "pico_vr_layout_v1", "key": "_revision", "value": "7"},
    {"at": 4, "event": "setPreference", "file": "pico_presentation", "key": "inhale_ticks", "value": 10}]})");
  Summary& summary = engine_.NewScene("s").CreateNode("PicoTraining").AddComponent<Summary>();
  FetchActivity(engine_)->registerTrainingReviewTarget("PicoTraining");
  Frames(2);  // frames 0, 1
  EXPECT_FALSE(FetchActivity(engine_)->isTrainingReviewRequested());
  EXPECT_EQ(FetchActivity(engine_)->getSessionVideoUrl(), std::nullopt);
  Frames(1);
  EXPECT_TRUE(FetchActivity(engine_)->isTrainingReviewRequested());
  EXPECT_EQ(summary.shown, 0);
  Frames(1);
  EXPECT_EQ(summary.shown, 1);
  EXPECT_EQ(FetchActivity(engine_)->getSessionVideoUrl(), "/sdcard/v.mp4");
  Frames(1);
  EXPECT_EQ(vantrel::host::SharedPreferences(engine_, vantrel::host::kLayoutPreferences)->getString("_revision", ""), "7");
  EXPECT_EQ(vantrel::host::SharedPreferences(engine_, vantrel::host::kPresentationPreferences)->getInt("inhale_ticks", 8), 10);
}

TEST_F(DesktopHostTest, TelemetryStreamsAreWrittenToOneFileEachAndKeepLatePackets) {
  Start({}, R"({"unit": "frames", "host": [{"at": 1, "event": "stopTelemetry", "handle": 1}]})");
  auto activity = FetchActivity(engine_);
  const std::int64_t first = activity->openPicoTelemetry();
  const std::int64_t second = activity->openPicoTelemetry();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  const std::vector<std::uint8_t> records(2 * kTelemetryRecordBytes, 0x5A);
  activity->submitPicoTelemetry(first, records, 1000, 2, R"({"kind":"samples"})");
  Frames(2);
  EXPECT_FALSE(activity->isPicoTelemetryRunning(first));
  EXPECT_TRUE(activity->isPicoTelemetryRunning(second));
  EXPECT_FALSE(activity->isPicoTelemetryRunning(99));
  activity->submitPicoTelemetry(first, {}, 2000, 0, R"({"kind":"end"})");  // after the stop: still kept
  EXPECT_THROW(activity->submitPicoTelemetry(99, {}, 0, 0, "{}"), android::AndroidJavaException);

  const auto contents = ReadTelemetryFile(directory_.telemetry() / "stream-1.vtlm");
  ASSERT_EQ(contents.packets.size(), 2u);
  EXPECT_EQ(contents.packets[0].records, records);
  EXPECT_EQ(contents.packets[1].contextJson, R"({"kind":"end"})");
  EXPECT_EQ(host_->telemetryFiles().size(), 2u);
  const auto names = HostEventNames(directory_.eventsFile());
  EXPECT_EQ(std::count(names.begin(), names.end(), "openPicoTelemetry"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "stopTelemetry"), 1);
}

TEST_F(DesktopHostTest, StreamsOfEarlierRunsAreNotOverwritten) {
  std::ofstream(directory_.telemetry() / "stream-7.vtlm") << "earlier run";
  Start();
  EXPECT_EQ(FetchActivity(engine_)->openPicoTelemetry(), 8);
  EXPECT_EQ(vorn::ReadTextFile(directory_.telemetry() / "stream-7.vtlm"), "earlier run");
}

TEST_F(DesktopHostTest, AStreamThatCannotBeOpenedIsRecordedWithItsPathAndTheSystemsReason) {
  std::filesystem::remove(directory_.telemetry());
  std::ofstream(directory_.telemetry()) << "in the way";
  Start();
  EXPECT_THROW(FetchActivity(engine_)->openPicoTelemetry(), android::AndroidJavaException);
  const std::string why = "cannot create \"" + (directory_.telemetry() / "stream-1.vtlm").string() + "\": Not a directory";
  const auto event = HostEvents(directory_.eventsFile()).back();
  EXPECT_EQ(event.at("event"), "telemetryProblem");
  EXPECT_EQ(event.at("problem").as_string(), why);
  EXPECT_EQ(host_->problems(), std::vector<std::string>{"telemetry not opened: " + why});
}

TEST_F(DesktopHostTest, TelemetryCanBeDeclined) {
  DesktopHostOptions options;
  options.telemetry = false;
  Start(options);
  EXPECT_EQ(FetchActivity(engine_)->openPicoTelemetry(), 0);
  EXPECT_TRUE(host_->telemetryFiles().empty());
}

TEST_F(DesktopHostTest, CompletingTheExitOrKillingTheProcessEndsTheRun) {
  Start();
  FetchActivity(engine_)->completeVrExit();
  EXPECT_FALSE(engine_.quitRequested());  // the host closes the view on the next frame
  Frames(1);
  EXPECT_TRUE(engine_.quitRequested());
  EXPECT_EQ(engine_.exitCode(), 0);
}

TEST_F(DesktopHostTest, KillsOnlyItsOwnProcess) {
  Start();
  auto& bridge = host_->bridge();
  EXPECT_THROW(bridge.killProcess(bridge.myPid() + 1), android::AndroidJavaException);
  EXPECT_FALSE(engine_.quitRequested());
  vantrel::host::KillOwnProcess(engine_);
  EXPECT_TRUE(engine_.quitRequested());
  EXPECT_EQ(HostEventNames(directory_.eventsFile()).back(), "killProcess");
}

TEST_F(DesktopHostTest, APreferenceReadAsAnotherTypeFailsAndTheEventsFileSaysWhere) {
  Start({}, R"({"unit": "frames", "host": [
    {"at": 0, "event": "setPreference", "file": "pico_presentation", "key": "head_locked", "value": 1}]})");
  Frames(1);
  auto prefs = vantrel::host::SharedPreferences(engine_, vantrel::host::kPresentationPreferences);
  try {
    prefs->getBoolean("head_locked", true);
    FAIL();
  } catch (const android::AndroidJavaException& e) {
    EXPECT_NE(std::string(e.what()).find("java.lang.ClassCastException: java.lang.Integer cannot be cast to java.lang.Boolean ("),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("pico_presentation.xml: \"head_locked\" is stored as int and read with getBoolean"),
              std::string::npos)
        << e.what();
  }
  const auto event = HostEvents(directory_.eventsFile()).back();
  EXPECT_EQ(event.at("event"), "preferencesProblem");
  EXPECT_EQ(event.at("file"), "shared_prefs/pico_presentation.xml");
  EXPECT_EQ(event.at("key"), "head_locked");
  EXPECT_EQ(event.at("problem"), "stored as int, read with getBoolean");
  EXPECT_EQ(host_->problems(),
            std::vector<std::string>{"shared_prefs/pico_presentation.xml: \"head_locked\" is stored as int and read with getBoolean"});
}

TEST_F(DesktopHostTest, PreferenceNamesCannotLeaveSharedPrefs) {
  Start();
  EXPECT_THROW(FetchActivity(engine_)->getSharedPreferences("../escape", 0), android::AndroidJavaException);
  EXPECT_THROW(FetchActivity(engine_)->getSharedPreferences("pico_movie", 1), android::AndroidJavaException);
}

struct BadHostEntry {
  std::string json;
  std::string message;
};

TEST_F(DesktopHostTest, BadHostEntriesNameTheirPlace) {
  const BadHostEntry cases[] = {
      {R"({"host": [{"at": 1, "event": "explode"}]})", "script.json: /host/0/event: unknown host event \"explode\""},
      {R"({"host": [{"at": 1}]})", "script.json: /host/0: needs \"event\""},
      {R"({"host": [{"at": 1, "event": "pause", "x": 1}]})", "/host/0/x: unknown key \"x\" (keys: event) for pause"},
      {R"({"host": [{"at": 1, "event": "setPreference", "file": "a/b", "key": "k", "value": 1}]})", "/host/0/file"},
      {R"({"host": [{"at": 1, "event": "setPreference", "file": "a", "key": "k", "value": 1.5, "type": "int"}]})",
       "/host/0/value: expected a 32-bit integer"},
      {R"({"host": [{"at": 1, "event": "stopTelemetry", "handle": -1}]})", "/host/0/handle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto script = xr::simulated::ParseInputScript(c.json, "script.json");
    try {
      DesktopHost host(engine_, directory_, *clock_, {}, &script);
      FAIL();
    } catch (const HostScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

struct DevicePath {
  std::string device;
  std::string mapped;  // relative to the data directory; empty when refused
};

void ExpectMapped(const android::DeviceStorage& storage, std::span<const DevicePath> cases,
                  const std::filesystem::path& dataDirectory) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    if (c.mapped.empty()) {
      EXPECT_THROW(storage.Resolve(c.device), android::DevicePathError);
    } else {
      EXPECT_EQ(storage.Resolve(c.device), dataDirectory / c.mapped);
    }
  }
}

TEST_F(DesktopHostTest, DevicePathsMapIntoTheDataDirectoryAndNowhereElse) {
  Start();
  const DevicePath cases[] = {
      {"/sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log", "sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log"},
      {"/storage/emulated/0/Android/data/com.tindral.FernGate/files/movie.mp4",
       "sdcard/Android/data/com.tindral.FernGate/files/movie.mp4"},
      {"/sdcard", "sdcard"},
      {"/data/user/0/com.vantrel.kelo2/files/logs", "files/logs"},
      {"/data/data/com.vantrel.kelo2/files/logs/x.log", "files/logs/x.log"},
      {"/sdcard/../etc/passwd", ""},
      {"/sdcard/a/../../b", ""},
      {"/etc/passwd", ""},
      {"/sdcardx/file", ""},
      {"/data/user/0/com.other.app/files/x", ""},
      {"relative/path", ""},
  };
  ExpectMapped(host_->storage(), cases, dir_.path());
  EXPECT_EQ(host_->storage().persistentDataPath(), "/data/user/0/com.vantrel.kelo2/files");
}

// Real symbolic links inside the data directory: one that leads out of it (directly, through
// another link, up with "..", or to a file that does not exist yet) makes the path refused;
// one that stays inside does not, nor does a data directory that is itself reached by a link.
TEST_F(DesktopHostTest, DevicePathsThroughSymbolicLinksMustStayInTheDataDirectory) {
  TempDir outside;
  std::filesystem::create_directories(dir_ / "sdcard" / "Download");
  std::filesystem::create_directories(dir_ / "files" / "movies");
  const auto link = [&](const std::filesystem::path& target, const std::string& name) {
    std::filesystem::create_symlink(target, dir_ / "sdcard" / "Download" / name);
  };
  link(outside.path(), "away");
  link(outside / "not-yet.mp4", "dangling");
  link("away", "chain");
  link("../../..", "up");
  link("../../files/movies", "movies");
  link("loop", "loop");
  Start();
  const DevicePath cases[] = {
      {"/sdcard/Download/away", ""},
      {"/sdcard/Download/away/movie.mp4", ""},
      {"/sdcard/Download/dangling", ""},
      {"/sdcard/Download/chain/movie.mp4", ""},
      {"/sdcard/Download/up/etc/passwd", ""},
      {"/sdcard/Download/loop", ""},
      {"/sdcard/Download/movies/360.mp4", "sdcard/Download/movies/360.mp4"},
      {"/sdcard/Download/plain/movie.mp4", "sdcard/Download/plain/movie.mp4"},
  };
  ExpectMapped(host_->storage(), cases, dir_.path());

  TempDir elsewhere;
  std::filesystem::create_symlink(dir_.path(), elsewhere / "data");
  const auto storage = CreateDataDirectoryStorage(DataDirectory(elsewhere / "data"), "com.vantrel.kelo2");
  EXPECT_EQ(storage->Resolve("/sdcard/Download/movies/360.mp4"), elsewhere / "data/sdcard/Download/movies/360.mp4");
  EXPECT_THROW(storage->Resolve("/sdcard/Download/away/movie.mp4"), android::DevicePathError);
}

}  // namespace
}  // namespace desktop
