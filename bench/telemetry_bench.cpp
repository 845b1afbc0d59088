// Cost of the telemetry on the main thread: one full 56-byte record per 60 Hz tick, one
// packet's context JSON (with its Base64 fields) about once a second, and the recorder's
// whole per-frame work at 72 Hz (sampling, records, packets to the desktop host's stream file,
// the luminance grid's copy and read-back), measured against the same scene without it.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "../tests/telemetry/forwarding_host.hpp"
#include "alloc_counter.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "desktop/host/desktop_host.hpp"
#include "telemetry/base64.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "telemetry/telemetry_record.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/graphics.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/texture_2d.hpp"
#include "xr/eye_manager.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace {

using vantrel::PicoHeadsetTelemetry;

vantrel::TelemetrySample FullSample() {
  vantrel::TelemetrySample s;
  s.firstRecordUs = 10'000'000;
  s.timeUs = 10'483'250;
  s.head = vantrel::TelemetryPose{{0.12f, 1.63f, -0.04f}, vorn::math::Euler(12, 200, -3)};
  s.left = {vorn::Vector3{-0.05f, -0.1f, 0.99f}, vorn::Vector3{-0.032f, 0.001f, 0.0f}, 3.4f, 0.92f};
  s.right = {vorn::Vector3{-0.03f, -0.1f, 0.99f}, vorn::Vector3{0.031f, 0.001f, 0.0f}, 3.5f, 0.9f};
  s.combinedGazeDirection = vorn::Vector3{-0.04f, -0.1f, 0.99f};
  s.combinedGazePoint = vorn::Vector3{0, 0.001f, 0};
  s.proximity = 0;
  return s;
}

void BM_EncodeFullRecord(benchmark::State& state) {
  const vantrel::TelemetrySample sample = FullSample();
  std::array<std::uint8_t, PicoHeadsetTelemetry::RecordBytes> record{};
  const auto allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::EncodeTelemetryRecord(sample, record));
    benchmark::ClobberMemory();
  }
  state.counters["allocs/record"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocationsBefore),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeFullRecord);

// A full packet's context: hashes, 60 records' area-of-interest bytes and a luminance grid.
void BM_PacketContextJson(benchmark::State& state) {
  std::array<std::uint8_t, 2 * PicoHeadsetTelemetry::MaxPacketRecords> aoi{};
  std::array<std::uint8_t, PicoHeadsetTelemetry::LuminanceGridBytes> grid{};
  for (size_t i = 0; i < aoi.size(); ++i) aoi[i] = static_cast<std::uint8_t>(i % 2 ? i % 4 : 0x03);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<std::uint8_t>(i * 3);
  PicoHeadsetTelemetry::Context c;
  c.mainHash = vantrel::TelemetryHash("https://videos.example.org/sessions/forest_360_sbs.mp4");
  c.extraHash = vantrel::TelemetryHash("https://videos.example.org/sessions/coach_blue.mp4");
  c.projection = "360_sbs";
  c.mainTime = 83.416666;
  c.mainFrame = 2502;
  c.mainPlaying = c.extraPlaying = c.extraVisible = c.eyeSupported = c.luminanceValid = c.eyeReadSucceeded = true;
  c.trackingState = 3;
  c.quality = 3;
  c.breathingPhase = 2;
  c.leftEyeStatus = c.rightEyeStatus = c.combinedEyeStatus = 15;
  c.extraPosition = {0.2f, 1.4f, 2.5f};
  c.extraScale = {1.6f, 0.9f, 1};
  c.breathingPosition = {0, 1.2f, 1.8f};
  c.breathingScale = {0.2f, 0.2f, 0.2f};
  c.extraRotation = vorn::math::Euler(0, 5, 0);
  c.luma8x8 = vantrel::Base64Encode(grid);
  c.lumaCapturedUs = 83'100'000;
  const auto allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    c.aoiAndBreathing = vantrel::Base64Encode(aoi);
    benchmark::DoNotOptimize(c.ToJson());
  }
  state.counters["allocs/packet"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  state.counters["json_bytes"] = static_cast<double>(c.ToJson().size());
}
BENCHMARK(BM_PacketContextJson);

// The movie training as the recorder reads it: a decoded picture, a breathing phase and ball.
class BenchMovie final : public vorn::Component, public vantrel::TelemetrySource {
 public:
  const vorn::Texture* picture = nullptr;
  vorn::Node* ball = nullptr;
  const vorn::Texture* TelemetryTexture() const override { return picture; }
  int TelemetryBreathingPhase() const override { return 2; }
  void FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const override {
    context.projection = "360";
    context.mainHash = "915352ce05f10bb0c3fdeaf99efd8be32385d5cdaa9d77c1a880880a9c7cabae";
    context.mainTime = 12.5;
    context.breathingPhase = 2;
    context.breathingPosition = ball->position();
    context.breathingScale = ball->lossyScale();
  }
  int TelemetryTargets(const vorn::Vector3& origin, const vorn::Vector3& direction) const override {
    return vantrel::GazeThroughBall(origin, direction, ball) ? vantrel::telemetry_record::kAoiBreathingBall : 0;
  }
};

// Counts the packets the host takes, so frames can be told apart by whether they sent one.
class CountingHost final : public vantrel::telemetry_test::ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  int packets = 0;
  void submitPicoTelemetry(std::int64_t handle, std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                           std::int32_t count, const std::string& context) override {
    ++packets;
    ForwardingHost::submitPicoTelemetry(handle, records, firstRecordUs, count, context);
  }
};

// One movie scene at 72 Hz on a manual clock: the desktop host writing into a fresh folder,
// the simulated headset playing look_around (eyes, blinks, pupils), a 1024 x 512 picture, and
// the headless renderer when asked for. With `recorder` false it is the same scene without it.
struct MovieScene {
  MovieScene(bool recorder, desktop::gl::GlContext* gl, bool picture) : folder(MakeFolder()) {
    host = std::make_unique<desktop::DesktopHost>(engine, desktop::DataDirectory(folder), *deviceClock,
                                                  desktop::DesktopHostOptions{});
    counting = std::make_unique<CountingHost>(host->bridge());
    services.push_back(engine.services().Provide<android::JavaBridge>(*counting));
    auto script = xr::simulated::LoadInputScript(VANTREL_ASSETS_DIR "/input/look_around.json");
    headset = xr::simulated::CreateSimulatedHeadset(engine, xr::simulated::CreateScriptInput(std::move(script)));
    services.push_back(engine.services().Provide<xr::Headset>(*headset));
    if (gl) {
      renderer = std::make_unique<desktop::gl::GlRenderer>(engine, desktop::gl::RendererSettings{64, 64, 0.064f});
      services.push_back(engine.services().Provide<vorn::TextureDevice>(*renderer));
    }
    vorn::Scene& scene = engine.scene();
    scene.CreateNode("EyeManager").AddComponent<xr::EyeManager>();
    vorn::Node& head = scene.CreateNode("Head");
    vorn::Node& ball = scene.CreateNode("BreathingBall");
    ball.SetPosition({0, 0, 2});
    ball.SetLocalScale({0.3f, 0.3f, 0.3f});
    auto& texture = engine.CreateAsset<vorn::Texture2D>(1024, 512, "movie");
    for (int y = 0; y < 512; y += 7) texture.SetPixel(y, y / 2, {1, 0.5f, 0.25f, 1});
    texture.MarkPixelsChanged();
    vorn::Node& training = scene.CreateNode("Training");
    movie = &training.AddComponent<BenchMovie>();
    if (picture) movie->picture = &texture;
    movie->ball = &ball;
    Frame();
    if (recorder) training.AddComponent<PicoHeadsetTelemetry>().Initialize(&head, movie);
  }
  ~MovieScene() {
    engine.NewScene("closed");
    services.clear();
    renderer.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void Frame() {
    clock.Advance(1.0 / 72);
    engine.Step();
  }
  static std::filesystem::path MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-telemetry-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
  }

  std::filesystem::path folder;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  std::unique_ptr<android::DeviceClock> deviceClock = android::CreateEngineDeviceClock(clock, 1'797'543'817'000, 50'000);
  std::unique_ptr<desktop::DesktopHost> host;
  std::unique_ptr<CountingHost> counting;
  std::unique_ptr<xr::Headset> headset;
  std::unique_ptr<desktop::gl::GlRenderer> renderer;
  std::vector<vorn::ServiceRegistration> services;
  BenchMovie* movie = nullptr;
};

// The headless renderer's context, or none with the benchmark skipped and the reason given.
std::unique_ptr<desktop::gl::GlContext> HeadlessContextOrSkip(benchmark::State& state) {
  try {
    return desktop::gl::CreateHeadlessContext();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// Each iteration runs one frame of the scene with the recorder and one of the same scene
// without it, side by side, so the difference is the recorder's and the machine's noise hits
// both. Heap allocations are counted per frame of the recorder's scene, apart for the frames
// that sent a packet. Arguments: gpu 1 with the headless renderer (the luminance copy and
// read-back on its GPU), 0 without (the CPU texture device); picture 0 leaves the luminance
// grid out, to show what the packet costs without it.
void BM_RecorderFrame(benchmark::State& state) {
  std::unique_ptr<desktop::gl::GlContext> gl;
  if (state.range(0)) {
    gl = HeadlessContextOrSkip(state);
    if (!gl) return;
  }
  MovieScene with(true, gl.get(), state.range(1) != 0);
  MovieScene without(false, gl.get(), state.range(1) != 0);
  for (int i = 0; i < 5 * 72; ++i) {  // warm up: several packets and grids
    with.Frame();
    without.Frame();
  }
  using Clock = std::chrono::steady_clock;
  double withSeconds = 0, withoutSeconds = 0, packetFrameSeconds = 0, quietFrameSeconds = 0;
  std::uint64_t quietAllocations = 0, packetAllocations = 0, quietFrames = 0, packetFrames = 0;
  for (auto _ : state) {
    const int packets = with.counting->packets;
    const auto allocations = bench::ThreadAllocationCount();
    const auto a = Clock::now();
    with.Frame();
    const auto b = Clock::now();
    const auto spent = bench::ThreadAllocationCount() - allocations;
    without.Frame();
    const auto c = Clock::now();
    const double seconds = std::chrono::duration<double>(b - a).count();
    withSeconds += seconds;
    withoutSeconds += std::chrono::duration<double>(c - b).count();
    if (with.counting->packets != packets) {
      ++packetFrames;
      packetAllocations += spent;
      packetFrameSeconds += seconds;
    } else {
      ++quietFrames;
      quietAllocations += spent;
      quietFrameSeconds += seconds;
    }
  }
  const double frames = static_cast<double>(state.iterations());
  const double recorderUs = (withSeconds - withoutSeconds) / frames * 1e6;
  state.counters["frame_us"] = withSeconds / frames * 1e6;
  state.counters["frame_without_us"] = withoutSeconds / frames * 1e6;
  state.counters["recorder_us"] = recorderUs;
  state.counters["recorder_share_of_13.3ms"] = recorderUs / 13'333;
  state.counters["quiet_frame_us"] = quietFrames ? quietFrameSeconds / static_cast<double>(quietFrames) * 1e6 : 0;
  state.counters["packet_frame_us"] = packetFrames ? packetFrameSeconds / static_cast<double>(packetFrames) * 1e6 : 0;
  state.counters["allocs/quiet_frame"] = quietFrames ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames) : 0;
  state.counters["allocs/packet_frame"] =
      packetFrames ? static_cast<double>(packetAllocations) / static_cast<double>(packetFrames) : 0;
  state.counters["packet_frames"] = static_cast<double>(packetFrames);
}
BENCHMARK(BM_RecorderFrame)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->ArgNames({"gpu", "picture"})
    ->Iterations(72 * 60)
    ->Unit(benchmark::kMicrosecond);

// The luminance grid's copy of a 4096 x 2048 movie picture, the sample movies' size: on the
// CPU texture device (a run without a renderer), and on the headless renderer's GPU with the
// read-back waited for (argument 1).
void BM_LuminanceCopy(benchmark::State& state) {
  std::unique_ptr<desktop::gl::GlContext> gl;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  std::unique_ptr<desktop::gl::GlRenderer> renderer;
  if (state.range(0)) {
    gl = HeadlessContextOrSkip(state);
    if (!gl) return;
    renderer = std::make_unique<desktop::gl::GlRenderer>(engine, desktop::gl::RendererSettings{16, 16, 0.064f});
  }
  auto& picture = engine.CreateAsset<vorn::Texture2D>(4096, 2048, "movie");
  for (int y = 0; y < 2048; y += 3) picture.SetPixel(y, y, {1, 0.5f, 0.25f, 1});
  picture.MarkPixelsChanged();
  auto& grid = engine.CreateAsset<vorn::RenderTexture>(8, 8, 0, "grid");
  vorn::Graphics::Blit(engine, picture, grid);  // uploads the picture once
  for (auto _ : state) {
    vorn::Graphics::Blit(engine, picture, grid);
    bool done = false;
    vorn::Graphics::RequestReadback(engine, grid, [&](const vorn::ReadbackResult&) { done = true; });
    vorn::Graphics::WaitAllReadbacks(engine);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_LuminanceCopy)->Arg(0)->Arg(1)->ArgName("gpu")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
