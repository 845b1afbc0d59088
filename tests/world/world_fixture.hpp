#pragma once
// A world scene driven frame by frame: a manual clock, a real relay client fed through its
// message processing (its network side never starts), the status panel, the simulated headset
// with a hand-set input, a stand-in Android host that records what it is sent, and a device
// storage that maps device paths into a temporary data directory.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "android/device_clock.hpp"
#include "android/device_storage.hpp"
#include "android/java_bridge.hpp"
#include "android/java_exception.hpp"
#include "relay/web_socket_client.hpp"
#include "relay/world_panel.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/camera.hpp"
#include "world/vantrel_vorn_runtime.hpp"
#include "xr/headset.hpp"
#include "xr/simulated/input_state.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace vantrel::world_test {

MATCHER_P3(NearVector, x, y, z, "") {
  return std::abs(arg.x - x) < 1e-5f && std::abs(arg.y - y) < 1e-5f && std::abs(arg.z - z) < 1e-5f;
}

// Where the headset layout puts the charts and the exit button, and where the world scene puts
// the eyes of the seated person: 1.2 above a floor 0.2 below the origin, over both.
inline const vorn::Vector3 kChartRoot{0, 0.42f, 2.65f};
inline const vorn::Vector3 kExitButton{0, -0.025f, 2.65f};
inline const vorn::Vector3 kEyes{0, 1.0f, 0};

inline constexpr std::string_view kPersistentDataPath = "/data/user/0/com.vantrel.kelo2/files";
inline constexpr std::string_view kPackageName = "com.vantrel.kelo2";

// Device paths under "/sdcard/" and the private data directory, mapped below `root`.
class TestStorage final : public android::DeviceStorage {
 public:
  explicit TestStorage(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path Resolve(std::string_view devicePath) const override {
    if (!devicePath.starts_with("/sdcard/") && !devicePath.starts_with(kPersistentDataPath))
      throw android::DevicePathError("outside the storage areas: " + std::string(devicePath));
    return root_ / devicePath.substr(1);
  }
  std::string persistentDataPath() const override { return std::string(kPersistentDataPath); }

 private:
  std::filesystem::path root_;
};

// The host application as far as the world uses it; the calls it does not expect throw as a
// host without that method would.
class TestHost final : public android::JavaBridge, public android::HostActivity {
 public:
  android::Intent launchIntent;
  std::vector<android::Intent> broadcasts;
  std::vector<int> killedPids;
  std::int64_t epochMs = 1'800'000'000'000;
  bool failBroadcast = false;

  std::shared_ptr<android::HostActivity> currentActivity() override {
    return std::shared_ptr<android::HostActivity>(std::shared_ptr<void>(), this);
  }
  std::int64_t currentTimeMillis() override { return epochMs; }
  std::int64_t elapsedRealtime() override { return epochMs; }
  int myPid() override { return 4242; }
  void killProcess(int pid) override { killedPids.push_back(pid); }

  android::Intent getIntent() override { return launchIntent; }
  std::string getPackageName() override { return std::string(kPackageName); }
  void sendBroadcast(const android::Intent& intent) override {
    if (failBroadcast) throw android::AndroidJavaException("broadcast refused");
    broadcasts.push_back(intent);
  }

  std::string getUiLanguage() override { return Unexpected<std::string>("getUiLanguage"); }
  void registerTrainingReviewTarget(const std::string&) override { Unexpected<void>("registerTrainingReviewTarget"); }
  bool isTrainingReviewRequested() override { return Unexpected<bool>("isTrainingReviewRequested"); }
  std::string beginTrainingReview() override { return Unexpected<std::string>("beginTrainingReview"); }
  void completeVrExit() override { Unexpected<void>("completeVrExit"); }
  void openSystemHome() override { Unexpected<void>("openSystemHome"); }
  void movieFirstFrame() override { Unexpected<void>("movieFirstFrame"); }
  void movieStartupFailed() override { Unexpected<void>("movieStartupFailed"); }
  std::optional<std::string> getSessionVideoUrl() override {
    return Unexpected<std::optional<std::string>>("getSessionVideoUrl");
  }
  std::int64_t openPicoTelemetry() override { return Unexpected<std::int64_t>("openPicoTelemetry"); }
  bool isPicoTelemetryRunning(std::int64_t) override { return Unexpected<bool>("isPicoTelemetryRunning"); }
  void submitPicoTelemetry(std::int64_t, std::span<const std::uint8_t>, std::int64_t, std::int32_t,
                           const std::string&) override {
    Unexpected<void>("submitPicoTelemetry");
  }
  std::unique_ptr<android::SharedPreferences> getSharedPreferences(const std::string&, int) override {
    return Unexpected<std::unique_ptr<android::SharedPreferences>>("getSharedPreferences");
  }

 private:
  template <class T>
  T Unexpected(const char* method) {
    throw android::AndroidJavaException(std::string("the world does not call ") + method);
  }
};

class TestClock final : public android::DeviceClock {
 public:
  explicit TestClock(const TestHost& host) : host_(host) {}
  std::int64_t CurrentTimeMillis() const override { return host_.epochMs; }
  std::int64_t ElapsedRealtime() const override { return host_.epochMs; }

 private:
  const TestHost& host_;
};

// The headset's input, set by the test before each frame.
class TestInput final : public xr::simulated::InputSource {
 public:
  xr::simulated::InputState state;
  void Sample(const vorn::Time&, xr::simulated::InputState& out) override { out = state; }
};

struct WorldOptions {
  bool client = true;
  bool panel = true;
  bool camera = true;
  bool host = true;
};

class WorldTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 75;

  WorldTest() {
    engine.console().AddSink(&console);
    storageService = engine.services().Provide<android::DeviceStorage>(storage);
    clockService = engine.services().Provide<android::DeviceClock>(deviceClock);
    auto inputSource = std::make_unique<TestInput>();
    input = inputSource.get();
    headset = xr::simulated::CreateSimulatedHeadset(engine, std::move(inputSource));
    headsetService = engine.services().Provide<xr::Headset>(*headset);
  }
  ~WorldTest() override { engine.console().RemoveSink(&console); }

  // Builds the scene: `author` adds landscape objects before the runtime wakes up; `configure`
  // sets the runtime's scene fields.
  void Build(const WorldOptions& options = {}, const std::function<void(vorn::Scene&)>& author = {},
             const std::function<void(VantrelVornRuntime&)>& configure = {}) {
    hostService = options.host ? engine.services().Provide<android::JavaBridge>(host) : vorn::ServiceRegistration{};
    vorn::Scene& scene = engine.NewScene("VantrelWorld");
    engine.BeginSceneLoad();
    if (options.camera) {
      vorn::Node& cameraNode = scene.CreateNode("Main Camera");
      cameraNode.SetTag("MainCamera");
      // The seated person at rest: the line of sight passes over the charts and the button.
      cameraNode.SetLocalPosition(kEyes);
      camera = &cameraNode.AddComponent<vorn::Camera>();
    }
    if (options.client) {
      client = &scene.CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
      client->SetEpochClock([this] { return host.epochMs; });
      client->SetEnabled(false);  // fed through ProcessMessage; no network
    }
    if (options.panel) {
      panel = &scene.CreateNode("RelayStatus").AddComponent<VantrelVornWorldPanel>();
      panel->WebSocketClient = client;
    }
    if (author) author(scene);
    runtime = &scene.CreateNode("VantrelRuntime").AddComponent<VantrelVornRuntime>();
    runtime->WebSocketClient = client;
    runtime->LiveDataPanel = panel;
    if (configure) configure(*runtime);
    engine.EndSceneLoad();
  }

  // One frame, then the clocks move on by `seconds`.
  void Frame(double seconds = kFrame) {
    engine.Step();
    clock.Advance(seconds);
    host.epochMs += static_cast<std::int64_t>(seconds * 1000 + 0.5);
  }
  void Frames(int count, double seconds = kFrame) {
    for (int i = 0; i < count; ++i) Frame(seconds);
  }
  // Frames until `seconds` have passed.
  void RunFor(double seconds, double frame = kFrame) {
    const double end = clock.Now() + seconds - 1e-9;
    while (clock.Now() < end) Frame(frame);
  }

  // Turns the camera from the eyes towards `target`.
  void LookAt(const vorn::Vector3& target) { camera->node().SetRotation(vorn::math::LookRotation(target - kEyes)); }

  void Send(const std::string& json) { client->ProcessMessage(json); }
  void SendRaw(int bvp, int gsr) { Send(R"({"values":[{"bv":")" + std::to_string(bvp) + R"(","gs":")" + std::to_string(gsr) + R"("}]})"); }
  void SendGsr(int gsr) { Send(R"({"values":[{"gs":")" + std::to_string(gsr) + R"("}]})"); }

  std::filesystem::path PrimaryLogFile() const {
    return data.path() / "sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log";
  }
  // The log file's messages, timestamps checked and cut off.
  std::vector<std::string> LogLines(const std::filesystem::path& file) const {
    static const std::regex timestamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{7}Z $)");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(std::regex_match(line.substr(0, 29), timestamp)) << line;
      lines.push_back(line.substr(29));
    }
    return lines;
  }
  std::vector<std::string> LogLines() const { return LogLines(PrimaryLogFile()); }
  // Log messages that start with `prefix`, in order.
  std::vector<std::string> LinesStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& line : LogLines())
      if (line.starts_with(prefix)) out.push_back(line);
    return out;
  }

  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::CapturingSink console;
  TempDir data;
  TestStorage storage{data.path()};
  TestHost host;
  TestClock deviceClock{host};
  TestInput* input = nullptr;
  std::unique_ptr<xr::Headset> headset;
  vorn::Camera* camera = nullptr;
  VantrelVornWebSocketClient* client = nullptr;
  VantrelVornWorldPanel* panel = nullptr;
  VantrelVornRuntime* runtime = nullptr;
  vorn::ServiceRegistration storageService, clockService, headsetService, hostService;
};

}  // namespace vantrel::world_test
