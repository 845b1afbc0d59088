// The movie training's main-thread cost, and its movie player's decoding beside FFmpeg's.
//
// BM_TrainingFrameWithLiveRelay: one frame of the training scene as `vantrel run training` has
// it, without rendering: research instruments on, the sample 360 movie playing, the relay
// simulator's server on a loopback port at its default rate (64 raw messages a second and an
// IBI/HRV message every second) with the scene's own relay client connected, the simulated
// headset and the desktop host. Before measuring, the relay client is fed 2400 fresh samples
// so the focus trace is full (its 4800 vertices rewritten on every redraw). Frames are paced at
// 75 Hz in real time; only the frame itself is timed. Reported: the share of the 13.3 ms frame
// (the figure to reach being under 1 %), in wall time and in the main thread's own CPU time (on
// a shared machine the wall time also holds the moments other programs had the core), and the
// main thread's heap allocations per frame,
// split into frames that write no console line and change no text (the figure to reach is 0)
// and the others. The argument "parts": 2 measures the whole frame; 1 switches off the companions
// the training starts (the headset telemetry, the drag controller, the session video) once the
// session runs, which leaves the training's own share; 0 switches the training off as well,
// leaving the engine, the movie player, the relay client, the headset and the host. "busy" 1
// keeps the main thread busy between frames, as a headset's is while it renders (a core woken
// from sleep runs the frame with cold caches and clocks); 0 lets it sleep. "record" 1 records the
// relay messages as `vantrel run` does, inside the timed frame ("us recording/frame" is the
// recorder's own share).
//
// BM_RibbonFill: the vertices of a full trace's ribbons (the trace alone, or with its outline),
// the largest piece of the training's own work in a frame.
//
// BM_TrainingPlayerBesideFfmpeg: the training's own player on the 360 sample (as the training
// configures it, but with every picture shown so that it decodes as fast as it can) beside
// `ffmpeg -benchmark` decoding the same file to nothing, back to back; the medians over the
// iterations of both frame rates and of their ratio (player over ffmpeg).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/temp_dir.hpp"
#include "alloc_counter.hpp"
#include "frame_tally.hpp"
#include "relay_recording.hpp"
#include "ffmpeg_decode.hpp"
#include "live_relay.hpp"
#include "paced_frames.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/data_directory.hpp"
#include "desktop/host/desktop_host.hpp"
#include "host/host_activity.hpp"
#include "relay/register.hpp"
#include "relay/web_socket_client.hpp"
#include "review/register.hpp"
#include "telemetry/register.hpp"
#include "text/pico_localization.hpp"
#include "text/register.hpp"
#include "training/pico_panoramic_training.hpp"
#include "training/pico_signal_ribbon.hpp"
#include "training/register.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "vorn/text/text_mesh.hpp"
#include "vorn/video/video_player.hpp"
#include "xr/components.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using bench::kFrameSeconds;
const std::string kSample = std::string(VANTREL_SOURCE_DIR) + "/build/assets/Movies/360_mono_test_card.mp4";

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Counts the console lines a frame writes.
class LineCounter final : public vorn::ConsoleSink {
 public:
  long long lines = 0;
  void Write(vorn::LogLevel, std::string_view) override { ++lines; }
};

// The training scene as `vantrel run training` assembles it, on the real-time clock.
class TrainingRig {
 public:
  TrainingRig(std::uint16_t relayPort, bool busyBetweenFrames, bool recording)
      : deviceClock_(android::CreateSystemDeviceClock()), directory_(data_.path()), pacer_(busyBetweenFrames) {
    clockService_ = engine_.services().Provide<android::DeviceClock>(*deviceClock_);
    vantrel::pico::PicoLocalization::Attach(engine_);
    host_.emplace(engine_, directory_, *deviceClock_, desktop::DesktopHostOptions{});
    hostServices_ = desktop::ProvideHostServices(engine_.services(), *host_);
    headset_ = xr::simulated::CreateSimulatedHeadset(
        engine_, xr::simulated::CreateScriptInput(
                     xr::simulated::LoadInputScript(VANTREL_ASSETS_DIR "/input/training_watch.json")));
    headsetService_ = engine_.services().Provide<xr::Headset>(*headset_);
    engine_.console().AddSink(&counter_);

    const auto write = [&](std::string_view file, const std::string& key, const std::string& value) {
      auto editor = vantrel::host::SharedPreferences(engine_, file)->edit();
      editor->putString(key, value);
      editor->commit();
    };
    write(vantrel::host::kPresentationPreferences, "graph_type", "research");
    write(vantrel::host::kMoviePreferences, "path", "file://" + kSample);

    vorn::ComponentRegistry registry;
    xr::RegisterXrComponents(registry);
    vantrel::RegisterRelayComponents(registry);
    vantrel::pico::RegisterTextComponents(registry);
    vantrel::RegisterTelemetryComponents(registry);
    vantrel::pico::RegisterReviewComponents(registry);
    vantrel::pico::RegisterTrainingComponents(registry);
    vorn::SceneLoadOptions options;
    options.overrides.push_back({"VantrelVornWebSocketClient", {{"Port", relayPort}}, "bench", true});
    vorn::LoadSceneFile(engine_, registry, VANTREL_ASSETS_DIR "/scenes/training.json", options);
    client_ = engine_.scene().FindObjectOfType<vantrel::VantrelVornWebSocketClient>();
    if (recording) recording_.emplace(data_ / "relay", *client_, *deviceClock_);
  }
  ~TrainingRig() {
    engine_.NewScene("closed");
    engine_.console().RemoveSink(&counter_);
    vantrel::pico::PicoLocalization::Detach(engine_);
  }

  // Frames until the relay is connected and the movie shows its first picture.
  bool WaitUntilRunning() {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until) {
      engine_.Step();
      std::this_thread::sleep_for(std::chrono::duration<double>(kFrameSeconds));
      if (client_->ConnectionStatus() == "connected" && firstFrame()) return true;
    }
    return false;
  }
  // Switches off what runs beside the movie player and the sound: the companions, and with
  // `training` the training itself.
  void SwitchOff(bool training) {
    vorn::Node& node = engine_.scene().FindObjectOfType<vantrel::pico::PicoPanoramicTraining>()->node();
    for (const auto& component : node.components()) {
      if (dynamic_cast<vorn::VideoPlayer*>(component.get()) || dynamic_cast<vorn::AudioSource*>(component.get())) continue;
      if (!training && dynamic_cast<vantrel::pico::PicoPanoramicTraining*>(component.get())) continue;
      component->SetEnabled(false);
    }
  }
  // 2400 fresh focus and pulse samples, handed over as the relay would, 600 a frame.
  void FillTheTraces() {
    for (int frame = 0; frame < 4; ++frame) {
      for (int i = 0; i < 600; ++i)
        client_->ProcessMessage(fmt::format(R"({{"values":[{{"bv":"{}","bpH":"{}"}}]}})", 2000 + i % 97, 60 + i % 31));
      engine_.Step();
    }
    const auto texts = engine_.scene().FindObjectsOfType<vorn::TextMesh>(true);
    texts_.Watch({texts.begin(), texts.end()});
  }

  // Waits, untimed, for the next frame's time on the 75 Hz grid, then runs the frame; returns
  // its duration. Counts the frame's main-thread allocations and whether it wrote or changed.
  double PacedFrame(std::uint64_t& allocations, bool& quiet, double* cpuSeconds = nullptr) {
    pacer_.WaitForNextFrame();
    texts_.Before();
    const long long linesBefore = counter_.lines;

    const bool trace = traceAllocations_ && cpuSeconds;  // the measured frames only
    if (trace) bench::StartAllocationTrace();
    const std::uint64_t allocationsBefore = bench::ThreadAllocationCount();
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = Clock::now();
    engine_.Step();
    if (recording_) recording_->AfterFrame();
    const auto end = Clock::now();
    if (cpuSeconds) *cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    allocations = bench::ThreadAllocationCount() - allocationsBefore;
    if (trace) bench::StopAllocationTrace();

    quiet = counter_.lines == linesBefore;
    quiet = quiet && texts_.Unchanged();
    if (trace && quiet && allocations > 0) bench::WriteAllocationTrace(stderr);
    return std::chrono::duration<double>(end - start).count();
  }
  void StartPacing() { pacer_.Start(); }
  bool Live() const { return client_->ConnectionStatus() == "connected" && client_->LastMessageAgeMs() >= 0; }
  double TakeRecordingSeconds() { return recording_ ? recording_->TakeSeconds() : 0; }

 private:
  bool firstFrame() {
    const auto* player = engine_.scene().FindObjectOfType<vorn::VideoPlayer>();
    return player && player->frame() >= 0;
  }

  TempDir data_;
  vorn::Engine engine_{nullptr, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  std::unique_ptr<android::DeviceClock> deviceClock_;
  desktop::DataDirectory directory_;
  std::optional<desktop::DesktopHost> host_;
  std::unique_ptr<xr::Headset> headset_;
  vorn::ServiceRegistration clockService_;
  desktop::DesktopHostServices hostServices_;
  vorn::ServiceRegistration headsetService_;
  LineCounter counter_;
  vantrel::VantrelVornWebSocketClient* client_ = nullptr;
  bench::TextWatch texts_;
  bench::FramePacer pacer_;
  // VANTREL_BENCH_TRACE_ALLOCATIONS=1 writes the call stacks of a quiet frame's allocations.
  const bool traceAllocations_ = std::getenv("VANTREL_BENCH_TRACE_ALLOCATIONS") != nullptr;
  std::optional<bench::RelayRecording> recording_;
};

void BM_TrainingFrameWithLiveRelay(benchmark::State& state) {
  if (!std::filesystem::exists(kSample)) {
    state.SkipWithError("the sample movie is missing: run scripts/setup");
    return;
  }
  bench::LiveRelay relay;
  TrainingRig training(relay.port(), state.range(1) != 0, state.range(2) != 0);
  if (!training.WaitUntilRunning() || !training.Live()) {
    state.SkipWithError("the relay did not connect or the movie did not start");
    return;
  }
  training.FillTheTraces();
  if (state.range(0) < 2) training.SwitchOff(state.range(0) == 0);
  training.StartPacing();
  std::uint64_t allocations = 0;
  bool quiet = false;
  // Past the first text changes of the full traces and the headset telemetry's first packet
  // (which makes its luminance grid's texture and the texture device's copy thread): two seconds.
  for (int frame = 0; frame < 150; ++frame) training.PacedFrame(allocations, quiet);

  training.TakeRecordingSeconds();
  bench::FrameTally tally;
  for (auto _ : state) {
    double cpu = 0;
    const double frame = training.PacedFrame(allocations, quiet, &cpu);
    state.SetIterationTime(frame);
    tally.Add(frame, allocations, quiet, cpu);
  }
  tally.Report(state, kFrameSeconds, training.TakeRecordingSeconds(), true);
}
// 20 s of frames at 75 Hz.
BENCHMARK(BM_TrainingFrameWithLiveRelay)
    ->ArgNames({"parts", "busy", "record"})
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->Args({1, 1, 0})
    ->Args({0, 1, 0})
    ->Args({2, 0, 0})
    ->UseManualTime()
    ->Iterations(1500)
    ->Unit(benchmark::kMicrosecond);

// A full trace's ribbons: 300 (pulse) or 2400 (focus) samples into the vertices of the trace
// alone ("strips" 1) or of the trace and its outline, as the training draws them (2).
void BM_RibbonFill(benchmark::State& state) {
  using vantrel::pico::PicoSignalRibbon;
  const int capacity = static_cast<int>(state.range(0));
  std::vector<float> values(static_cast<std::size_t>(capacity));
  for (int i = 0; i < capacity; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(2000 + (i * 37) % 211);
  std::vector<vorn::Vector3> vertices(static_cast<std::size_t>(capacity) * 2), outline(vertices.size());
  PicoSignalRibbon::Strip trace{vertices, 0.007f, {}}, behind{outline, 0.012f, {}};
  for (auto _ : state) {
    if (state.range(1) == 1)
      PicoSignalRibbon::Fill(values, capacity, 0.65f, -0.06f, 0.007f, vertices, true);
    else
      PicoSignalRibbon::Fill(values, capacity, 0.65f, -0.06f, trace, behind, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RibbonFill)
    ->ArgNames({"samples", "strips"})
    ->ArgsProduct({{300, 2400}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The sample is played this many times over (the training loops its movie), so that neither
// side's start-up weighs much.
constexpr int kPasses = 4;

// The training's player decoding the sample as fast as it can: frames per second of wall time
// from the first picture to the end of the last pass.
double TrainingPlayerFps() {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"});
  vantrel::pico::PicoLocalization::Attach(engine);
  auto deviceClock = android::CreateSystemDeviceClock();
  const vorn::ServiceRegistration clockService = engine.services().Provide<android::DeviceClock>(*deviceClock);
  TempDir data;
  desktop::DataDirectory directory(data.path());
  desktop::DesktopHost host(engine, directory, *deviceClock, desktop::DesktopHostOptions{});
  const desktop::DesktopHostServices hostServices = desktop::ProvideHostServices(engine.services(), host);
  {
    auto editor = vantrel::host::SharedPreferences(engine, vantrel::host::kMoviePreferences)->edit();
    editor->putString("path", "file://" + kSample);
    editor->commit();
  }
  vorn::ComponentRegistry registry;
  xr::RegisterXrComponents(registry);
  vantrel::RegisterRelayComponents(registry);
  vantrel::RegisterTelemetryComponents(registry);
  vantrel::pico::RegisterReviewComponents(registry);
  vantrel::pico::RegisterTrainingComponents(registry);
  vorn::SceneLoadOptions options;
  options.overrides.push_back({"VantrelVornWebSocketClient", {{"Port", 1}}, "bench", true});
  vorn::LoadSceneFile(engine, registry, VANTREL_ASSETS_DIR "/scenes/training.json", options);

  vorn::VideoPlayer* player = nullptr;
  int passes = 0;
  std::int64_t shown = 0, last = -1;
  Clock::time_point start;
  const auto until = Clock::now() + std::chrono::seconds(120);
  while (passes < kPasses && Clock::now() < until) {
    if (!player && (player = engine.scene().FindObjectOfType<vorn::VideoPlayer>())) {
      player->skipOnDrop = false;  // the clock waits for the decoder: every picture is decoded and shown
      player->loopPointReached.Subscribe([&](vorn::VideoPlayer&) { ++passes; });
    }
    clock.Advance(1.0 / 30);
    engine.Step();
    if (player && player->frame() != last) {
      if (last < 0) start = Clock::now();
      last = player->frame();
      ++shown;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  engine.NewScene("closed");
  vantrel::pico::PicoLocalization::Detach(engine);
  if (passes < kPasses) throw std::runtime_error("the training's movie did not play to its end");
  return static_cast<double>(shown - 1) / seconds;
}

void BM_TrainingPlayerBesideFfmpeg(benchmark::State& state) {
  if (!std::filesystem::exists(kSample)) {
    state.SkipWithError("the sample movie is missing: run scripts/setup");
    return;
  }
  std::vector<double> player, ffmpeg, ratio;
  for (auto _ : state) {
    player.push_back(TrainingPlayerFps());
    ffmpeg.push_back(bench::FfmpegDecodeFps(fmt::format("-stream_loop {} -i '{}'", kPasses - 1, kSample)));
    ratio.push_back(player.back() / ffmpeg.back());
  }
  state.counters["player_fps"] = bench::Median(player);
  state.counters["ffmpeg_fps"] = bench::Median(ffmpeg);
  state.counters["ratio"] = bench::Median(ratio);
}
BENCHMARK(BM_TrainingPlayerBesideFfmpeg)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
