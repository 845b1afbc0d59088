#pragma once
// The telemetry recorder in a scene, driven frame by frame: a manual clock, the desktop host
// writing the stream file into a temporary data directory, the simulated headset with an
// input the test sets before each frame, the head node, and a stand-in for the movie
// training (a picture, a breathing phase, a breathing ball and a screen the test switches).
// What the host received is read back from the stream file with the file reader and the
// record decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "../support/temp_dir.hpp"
#include "../support/test_input.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/desktop_host.hpp"
#include "desktop/telemetry_file.hpp"
#include "telemetry/base64.hpp"
#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_record.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/texture_2d.hpp"
#include "xr/eye_manager.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace vantrel::telemetry_test {

namespace layout = telemetry_record;

using vantrel::testing::TestInput;

// The movie training as the recorder sees it.
class StandInMovie final : public vorn::Component, public TelemetrySource {
 public:
  const vorn::Texture* picture = nullptr;
  int phase = -1;
  bool breathingShown = true;
  vorn::Node* ball = nullptr;
  bool onScreen = false;  // the chroma screen's ray test answers this
  std::string projection = "360_sbs";
  double mainTime = 0;

  const vorn::Texture* TelemetryTexture() const override { return picture; }
  int TelemetryBreathingPhase() const override { return breathingShown ? phase : 255; }
  void FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const override {
    context.projection = projection;
    context.mainTime = mainTime;
    context.breathingPhase = TelemetryBreathingPhase();
    if (ball) {
      context.breathingPosition = ball->position();
      context.breathingScale = ball->lossyScale();
    }
  }
  int TelemetryTargets(const vorn::Vector3& origin, const vorn::Vector3& direction) const override {
    int bits = onScreen ? layout::kAoiChromaScreen : 0;
    if (breathingShown && GazeThroughBall(origin, direction, ball)) bits |= layout::kAoiBreathingBall;
    return bits;
  }
};

// One packet as the host received it, its records decoded.
struct ReceivedPacket {
  std::int64_t firstRecordUs = 0;
  std::int32_t count = 0;
  std::vector<std::uint8_t> recordBytes;
  std::vector<DecodedTelemetryRecord> records;
  boost::json::object context;
  std::vector<std::uint8_t> aoi;  // decoded aoiAndBreathing

  std::string kind() const { return std::string(context.at("kind").as_string()); }
  std::int64_t Int(std::string_view key) const { return context.at(key).as_int64(); }
  bool Bool(std::string_view key) const { return context.at(key).as_bool(); }
  std::string String(std::string_view key) const { return std::string(context.at(key).as_string()); }
  std::span<const std::uint8_t, PicoHeadsetTelemetry::RecordBytes> Bytes(size_t record) const {
    return std::span(recordBytes).subspan(record * PicoHeadsetTelemetry::RecordBytes).first<PicoHeadsetTelemetry::RecordBytes>();
  }
};

struct RecorderOptions {
  bool host = true;             // a Java bridge to the desktop host
  bool eyeManager = true;       // the scene carries the headset SDK's eye manager
  bool movie = true;            // a movie training feeds the recorder
  desktop::DesktopHostOptions hostOptions;
  std::string hostScript;       // "host" entries of an input script, as JSON
  // Provides the Java bridge instead of the desktop host's own (a test's wrapper around it).
  std::function<vorn::ServiceRegistration(desktop::DesktopHost&)> provideHost;
};

// Options with the changes `change` makes to the defaults.
template <class Change>
RecorderOptions With(Change change) {
  RecorderOptions options;
  change(options);
  return options;
}

class RecorderTest : public ::testing::Test {
 protected:
  void Build(RecorderOptions options = {}) {
    engine.console().AddSink(&console);
    if (!options.hostScript.empty())
      script = xr::simulated::ParseInputScript(R"({"host": )" + options.hostScript + "}", "host script");
    host = std::make_unique<desktop::DesktopHost>(engine, directory, *deviceClock, options.hostOptions,
                                                  options.hostScript.empty() ? nullptr : &*script);
    if (options.host && options.provideHost)
      hostServices.bridge = options.provideHost(*host);
    else if (options.host)
      hostServices = desktop::ProvideHostServices(engine.services(), *host);
    headset = xr::simulated::CreateSimulatedHeadset(engine, std::make_unique<TestInput>(input));
    headsetService = engine.services().Provide<xr::Headset>(*headset);

    vorn::Scene& scene = engine.scene();
    if (options.eyeManager) scene.CreateNode("EyeManager").AddComponent<xr::EyeManager>().TrackingMode = 2;
    headNode = &scene.CreateNode("Head");
    vorn::Node& training = scene.CreateNode("Training");
    if (options.movie) movie = &training.AddComponent<StandInMovie>();
    engine.Step();  // the headset's first sample, as the training starts within a frame
    clock.Set(kRecorderStart);
    recorder = &training.AddComponent<PicoHeadsetTelemetry>();
    if (movie)
      recorder->Initialize(headNode, movie);
    else
      recorder->Initialize(headNode);
  }

  ~RecorderTest() override {
    engine.NewScene("closed");
    engine.console().RemoveSink(&console);
  }

  // Eyes that see straight ahead from between the eyes, both open, pupils of 3 mm.
  void EyesOn() {
    input.eyeTrackingSupported = true;
    input.gazeDirection = vorn::Vector3{0, 0, 1};
    input.gazePoint = vorn::Vector3{0, 0, 0};
    input.pupilDilation = {3.0f, 3.1f};
    input.openness = {1.0f, 0.5f};
  }

  // The frame that starts at `seconds` on the recorder's clock.
  void FrameAt(double seconds) {
    lastFrame = seconds;
    clock.Set(kRecorderStart + seconds);
    engine.Step();
  }
  // Frames every `period` seconds for `seconds`, from the last frame on. The first comes at
  // 1.3 ms, off the tick grid, so that no frame at 72 Hz falls within rounding of a tick.
  void Run(double seconds, double period = 1.0 / 72) {
    const double start = lastFrame;
    const int frames = static_cast<int>(seconds / period + 1e-9);
    for (int i = 1; i <= frames; ++i) FrameAt(start + i * period);
  }
  // Resumes the application a little after the last frame, as a resume comes between frames.
  void Resume() {
    clock.Set(kRecorderStart + lastFrame + 0.004);
    engine.SetPaused(false);
  }

  std::vector<ReceivedPacket> Received() const {
    std::vector<ReceivedPacket> packets;
    const auto files = host->telemetryFiles();
    if (files.empty()) return packets;
    EXPECT_EQ(files.size(), 1u);
    const auto contents = desktop::ReadTelemetryFile(files[0]);
    EXPECT_TRUE(contents.problems.empty());
    for (const auto& p : contents.packets) {
      ReceivedPacket r;
      r.firstRecordUs = p.firstRecordUs;
      r.count = p.recordCount;
      r.recordBytes = p.records;
      r.context = boost::json::parse(p.contextJson).as_object();
      r.aoi = Base64Decode(r.String("aoiAndBreathing")).value_or(std::vector<std::uint8_t>{});
      for (std::int32_t i = 0; i < p.recordCount; ++i) r.records.push_back(DecodeTelemetryRecord(r.Bytes(i), p.firstRecordUs));
      packets.push_back(std::move(r));
    }
    return packets;
  }

  static std::vector<DecodedTelemetryRecord> AllRecords(const std::vector<ReceivedPacket>& packets) {
    std::vector<DecodedTelemetryRecord> all;
    for (const auto& p : packets) all.insert(all.end(), p.records.begin(), p.records.end());
    return all;
  }

  static constexpr double kRecorderStart = 0.5;  // engine clock seconds at Initialize

  TempDir dir;
  vorn::ManualClock clock;
  double lastFrame = 0.0013 - 1.0 / 72;
  vorn::Engine engine{&clock};
  vorn::CapturingSink console;
  desktop::DataDirectory directory{dir / "data"};
  std::unique_ptr<android::DeviceClock> deviceClock = android::CreateEngineDeviceClock(clock, 1'797'543'817'000, 50'000);
  std::optional<xr::simulated::InputScript> script;
  std::unique_ptr<desktop::DesktopHost> host;
  xr::simulated::InputState input;
  std::unique_ptr<xr::Headset> headset;
  vorn::Node* headNode = nullptr;
  StandInMovie* movie = nullptr;
  PicoHeadsetTelemetry* recorder = nullptr;
  desktop::DesktopHostServices hostServices;
  vorn::ServiceRegistration headsetService;
};

// A 16 x 16 grey picture whose row y has the value 16 y: scaled to 8 x 8, grid row r is the
// mean of rows 2r and 2r + 1, 32 r + 8, and the first row the read-back delivers is the top.
inline void FillGradient(vorn::Texture2D& picture) {
  auto pixels = picture.mutablePixels();
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      std::uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(picture.width()) + x) * 4];
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(16 * y);
      p[3] = 255;
    }
  picture.MarkPixelsChanged();
}

inline std::vector<std::uint8_t> GradientGrid() {
  std::vector<std::uint8_t> grid;
  for (int row = 0; row < 8; ++row) grid.insert(grid.end(), 8, static_cast<std::uint8_t>(32 * row + 8));
  return grid;
}

inline std::vector<std::uint8_t> Grid(const ReceivedPacket& packet) {
  return Base64Decode(packet.String("luma8x8")).value_or(std::vector<std::uint8_t>{1, 2, 3});
}

}  // namespace vantrel::telemetry_test
