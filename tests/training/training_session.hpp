#pragma once
// A training scene driven frame by frame: a manual clock, the simulated headset fed from a
// state the test sets, the desktop host on a temporary data directory, a real relay client fed
// through its message processing (its network side never starts), the silent audio output, and
// the engine's real video player on small movies that ffmpeg makes for the test.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/host_events.hpp"
#include "../support/test_input.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/data_directory.hpp"
#include "desktop/host/desktop_host.hpp"
#include "desktop/host/shared_prefs_file.hpp"
#include "host/host_activity.hpp"
#include "interaction/pico_vr_drag.hpp"
#include "relay/web_socket_client.hpp"
#include "text/pico_localization.hpp"
#include "training/pico_panoramic_training.hpp"
#include "vorn/audio/silent_audio_output.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/text/text_mesh.hpp"
#include "xr/camera_rig.hpp"
#include "xr/controllers.hpp"
#include "xr/simulated/input_state.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace vantrel::pico::testing {

inline constexpr double kFrame = 1.0 / 75;
inline constexpr std::int64_t kEpochAtStart = 1'797'543'817'000;
inline constexpr std::int64_t kElapsedAtStart = 50'000'000;

using vantrel::testing::TestInput;

// A movie made by ffmpeg: a grey picture of that size, `seconds` long, without sound.
inline std::filesystem::path MakeMovie(const std::filesystem::path& folder, const std::string& name, int width,
                                       int height, double seconds = 0.4) {
  const std::filesystem::path file = folder / name;
  const std::string command = fmt::format(
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=gray:s={}x{}:r=15:d={} -c:v libx264 "
      "-preset ultrafast -pix_fmt yuv420p '{}'",
      width, height, seconds, file.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return file;
}

// A sample movie of the set-up step.
inline std::filesystem::path SampleMedia(const std::string& name) {
  return std::filesystem::path(VANTREL_SOURCE_DIR) / "build" / "assets" / "Media" / name;
}

inline std::string FileUrl(const std::filesystem::path& file) { return "file://" + file.string(); }

struct SessionSetup {
  std::string language = "en";
  std::optional<double> sessionSeconds{};  // the deadline this many seconds after the start
  std::set<std::string, std::less<>> missingMethods{};
  std::optional<double> reviewAt{};  // the host asks for the review from then on
  bool rig = true;
  bool camera = true;
  // The "pico_movie" path preference (the sample flat movie unless a test says otherwise);
  // absent: none stored, so the default device path plays.
  std::optional<std::string> movie = FileUrl(SampleMedia("flat_16x9.mp4"));
  // Further preferences: file, key, value.
  std::vector<std::tuple<std::string, std::string, desktop::PreferenceValue>> preferences{};
  // Added before the training, as authored scene content.
  std::function<void(vorn::Scene&)> author{};
  // What the host answers to getSessionVideoUrl.
  std::optional<std::string> sessionVideo{};
};

class TrainingTest : public ::testing::Test {
 protected:
  TrainingTest() {
    // The resources are the repository's and this test's own (voice clips a test writes), with
    // the set-up step's fonts, so that what a test finds does not depend on other set-up work.
    std::filesystem::create_directories(resources.path());
    std::filesystem::create_directory_symlink(std::filesystem::path(VANTREL_SOURCE_DIR) / "build/assets/Fonts",
                                              resources / "Fonts");
    engine.console().AddSink(&console);
    services.push_back(engine.services().Provide<android::DeviceClock>(*deviceClock));
    services.push_back(engine.services().Provide<vorn::AudioOutput>(audio));
    services.push_back(engine.services().Provide<xr::Headset>(*headset));
    PicoLocalization::Attach(engine);
    input.head.position = {0, 1.6f, 0};
  }
  ~TrainingTest() override {
    // Components end while the host and the headset are still there.
    engine.NewScene("closed");
    PicoLocalization::Detach(engine);
    PicoLocalization::Reset();
    engine.console().RemoveSink(&console);
  }

  // The host, its preferences, then the scene: a camera rig with its head camera and the
  // controllers, a relay client, and the training with the scene's four shaders.
  void Build(const SessionSetup& setup = {}) {
    desktop::DesktopHostOptions options;
    options.uiLanguage = setup.language;
    options.missingMethods = setup.missingMethods;
    options.reviewRequestAfterSeconds = setup.reviewAt;
    options.sessionVideoUrl = setup.sessionVideo;
    options.reviewReport = std::filesystem::path(VANTREL_ASSETS_DIR) / "host" / "training_report.json";
    if (setup.sessionSeconds)
      options.launchIntent.putExtra(std::string(host::kSessionDeadlineElapsedMsExtra),
                                    kElapsedAtStart + static_cast<std::int64_t>(*setup.sessionSeconds * 1000));
    host = std::make_unique<desktop::DesktopHost>(engine, directory, *deviceClock, std::move(options));
    hostServices = desktop::ProvideHostServices(engine.services(), *host);
    const std::string movie = setup.movie.value_or("");
    if (setup.movie) Preference(std::string(host::kMoviePreferences), "path", movie);
    for (const auto& [file, key, value] : setup.preferences) Preference(file, key, value);

    vorn::Scene& scene = engine.NewScene("training");
    engine.BeginSceneLoad();
    if (setup.rig) {
      vorn::Node& rig = scene.CreateNode("XR Origin");
      rig.AddComponent<xr::CameraRig>();
      rig.AddComponent<xr::Controllers>();
      headNode = &scene.CreateNode("Head", &rig);
      if (setup.camera) camera = &headNode->AddComponent<vorn::Camera>();
    }
    client = &scene.CreateNode("VantrelRelay").AddComponent<VantrelVornWebSocketClient>();
    client->SetEpochClock([this] { return deviceClock->CurrentTimeMillis() + relayClockAheadMs; });
    client->SetEnabled(false);
    if (setup.author) setup.author(scene);
    vorn::Node& trainingNode = scene.CreateNode("PicoTraining");
    training = &trainingNode.AddComponent<PicoPanoramicTraining>();
    training->PanoramicShader = vorn::Shader::Find(engine, "Skybox/Panoramic");
    training->ScreenShader = vorn::Shader::Find(engine, "Vantrel/Screen");
    training->GraphShader = vorn::Shader::Find(engine, "Vantrel/Graph");
    training->BreathingShader = vorn::Shader::Find(engine, "Vantrel/Breathing");
    engine.EndSceneLoad();
  }

  void Preference(const std::string& file, const std::string& key, const desktop::PreferenceValue& value) {
    auto editor = host::SharedPreferences(engine, file)->edit();
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, bool>) editor->putBoolean(key, v);
          else if constexpr (std::is_same_v<V, std::int32_t>) editor->putInt(key, v);
          else if constexpr (std::is_same_v<V, std::string>) editor->putString(key, v);
          else FAIL() << "the tests write booleans, ints and strings";
        },
        value);
    ASSERT_TRUE(editor->commit());
  }

  // One frame, then the clock moves on.
  void Frame(double seconds = kFrame) {
    engine.Step();
    clock.Advance(seconds);
  }
  void Frames(int count, double seconds = kFrame) {
    for (int i = 0; i < count; ++i) Frame(seconds);
  }
  // Frames until `seconds` of engine time have passed.
  void RunFor(double seconds) {
    const double end = clock.Now() + seconds - 1e-9;
    while (clock.Now() < end) Frame();
  }
  // Frames until `condition` holds, giving the decoder or the network real time between frames;
  // each frame moves the clock on by `frameSeconds`.
  ::testing::AssertionResult FramesUntil(const std::function<bool()>& condition, double realSeconds = 20,
                                         double frameSeconds = kFrame) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (std::chrono::steady_clock::now() < until) {
      Frame(frameSeconds);
      if (condition()) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "not reached within " << realSeconds << " s of real time";
  }

  // The host's events, by name, in order.
  std::vector<std::string> Events() const { return vantrel::testing::HostEventNames(directory.eventsFile()); }
  bool HostSaw(const std::string& event) const {
    const auto names = Events();
    return std::find(names.begin(), names.end(), event) != names.end();
  }
  bool Logged(std::string_view fragment) const { return console.Contains(fragment); }
  bool PlaybackStarted() const { return Logged("[PicoMovie] Playback started"); }
  std::size_t CountLogged(std::string_view message) const {
    std::size_t count = 0;
    for (const auto& line : console.lines()) count += line.message == message;
    return count;
  }

  vorn::Node* Find(std::string_view name) { return engine.scene().Find(name); }
  vorn::TextMesh& TextOf(std::string_view name) {
    vorn::Node* node = Find(name);
    EXPECT_NE(node, nullptr) << name;
    return *node->GetComponent<vorn::TextMesh>();
  }
  PicoVrDrag* Dragging() const { return training->node().GetComponent<PicoVrDrag>(); }
  vorn::VideoPlayer* Player() const { return training->node().GetComponent<vorn::VideoPlayer>(); }

  std::int64_t Now() const { return deviceClock->CurrentTimeMillis(); }

  void Hold(int hand, xr::simulated::Button button, bool held) { input.held[hand][static_cast<int>(button)] = held; }
  // Turns the head towards `target`.
  void LookAt(const vorn::Vector3& target) { input.head.rotation = vorn::math::LookRotation(target - input.head.position); }
  // Poses controller `hand` so that its ray leaves from `origin` towards `target`.
  void Aim(int hand, const vorn::Vector3& origin, const vorn::Vector3& target) {
    const vorn::Vector3 tilted(0, -0.25f, 1);  // the ray in the model's own axes
    const vorn::Quaternion rotation =
        vorn::math::LookRotation(target - origin) * vorn::math::Inverse(vorn::math::LookRotation(tilted));
    const auto* controllers = engine.scene().FindObjectOfType<xr::Controllers>();
    const vorn::Vector3 start = controllers->model(hand)->FindChild(xr::Controllers::kRayStartName)->localPosition();
    input.controllers[hand] = {origin - rotation * start, rotation};
  }

  // The inhale and exhale prompts of a language ("En"), as short tones made by ffmpeg.
  void WriteVoiceClips(const std::string& language) {
    std::filesystem::create_directories(resources / "Breathing");
    for (const auto& [prompt, pitch] : {std::pair{"Inhale", 440}, std::pair{"Exhale", 330}}) {
      const std::string command = fmt::format(
          "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=f={}:d=0.3 '{}'", pitch,
          (resources / "Breathing" / (prompt + language + ".wav")).string());
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  void Send(const std::string& json) { client->ProcessMessage(json); }

  vorn::ManualClock clock;
  TempDir data;
  TempDir resources;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, resources.path()}};
  vorn::CapturingSink console;
  std::unique_ptr<android::DeviceClock> deviceClock =
      android::CreateEngineDeviceClock(clock, kEpochAtStart, kElapsedAtStart);
  vorn::SilentAudioOutput audio{clock};
  xr::simulated::InputState input;
  std::unique_ptr<xr::Headset> headset =
      xr::simulated::CreateSimulatedHeadset(engine, std::make_unique<TestInput>(input));
  desktop::DataDirectory directory{data.path()};
  std::unique_ptr<desktop::DesktopHost> host;

  vorn::Node* headNode = nullptr;
  vorn::Camera* camera = nullptr;
  VantrelVornWebSocketClient* client = nullptr;
  PicoPanoramicTraining* training = nullptr;
  // How far the relay's clock runs ahead of the headset's (its stamps then lie in the future).
  std::int64_t relayClockAheadMs = 0;
  std::vector<vorn::ServiceRegistration> services;
  desktop::DesktopHostServices hostServices;
};

}  // namespace vantrel::pico::testing
