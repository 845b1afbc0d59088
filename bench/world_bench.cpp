// One frame of the biofeedback world with a live relay, no rendering. The relay simulator's
// server runs on a loopback port at its default rate (64 raw messages a second and an IBI/HRV
// message every second); the world scene's own relay client is connected to it; frames are
// paced at 75 Hz in real time, so each one sees the messages of its 13.3 ms, as on the headset.
// Only the frame itself is timed.
//
// Reported: the frame time (mean, and as a share of the 13.3 ms frame, the figure to reach being
// under 1 %), and the main thread's heap allocations per frame, split into frames that write no
// log line and change no text (the figure to reach is 0) and the others.
//
// Arguments: pacing (0: the main thread sleeps between frames; 1: it stays busy, as a headset's
// does while it renders; a core woken from sleep runs the frame with cold caches and clocks, at
// about twice the cost) and the runtime (1: as the scene has it; 0: disabled, leaving the
// engine, the relay client, the status panel, the headset and the host, for comparison), and
// recording (1: the relay messages are recorded as `vantrel run` records them, the batch handed
// to the recorder's writer inside the timed frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/temp_dir.hpp"
#include "alloc_counter.hpp"
#include "frame_tally.hpp"
#include "relay_recording.hpp"
#include "live_relay.hpp"
#include "paced_frames.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/data_directory.hpp"
#include "desktop/host/desktop_host.hpp"
#include "relay/register.hpp"
#include "relay/web_socket_client.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "vorn/text/text_mesh.hpp"
#include "world/register.hpp"
#include "world/vantrel_vorn_runtime.hpp"
#include "xr/components.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using bench::kFrameSeconds;

// Counts the world's log lines as they reach the console (they are echoed there one by one).
class LogLineCounter final : public vorn::ConsoleSink {
 public:
  long long lines = 0;
  void Write(vorn::LogLevel, std::string_view message) override {
    if (message.starts_with("[VantrelVorn] ")) ++lines;
  }
};

// The world scene as `vantrel run world` assembles it: the simulated headset watching the
// traces, the desktop host in a temporary data directory, the scene's client on the relay.
class WorldRig {
 public:
  WorldRig(std::uint16_t relayPort, bool busyBetweenFrames, bool withRuntime, bool recording)
      : deviceClock_(android::CreateSystemDeviceClock()),
        directory_(data_.path()),
        host_(engine_, directory_, *deviceClock_, desktop::DesktopHostOptions{}),
        pacer_(busyBetweenFrames) {
    clockService_ = engine_.services().Provide<android::DeviceClock>(*deviceClock_);
    hostServices_ = desktop::ProvideHostServices(engine_.services(), host_);
    headset_ = xr::simulated::CreateSimulatedHeadset(
        engine_, xr::simulated::CreateScriptInput(
                     xr::simulated::LoadInputScript(VANTREL_ASSETS_DIR "/input/world_watch.json")));
    headsetService_ = engine_.services().Provide<xr::Headset>(*headset_);
    engine_.console().AddSink(&counter_);

    vorn::ComponentRegistry registry;
    xr::RegisterXrComponents(registry);
    vantrel::RegisterRelayComponents(registry);
    vantrel::RegisterWorldComponents(registry);
    vorn::SceneLoadOptions options;
    options.overrides.push_back({"VantrelVornWebSocketClient", {{"Port", relayPort}}, "bench", true});
    vorn::LoadSceneFile(engine_, registry, VANTREL_ASSETS_DIR "/scenes/world.json", options);
    client_ = engine_.scene().Find("VantrelRelay")->GetComponent<vantrel::VantrelVornWebSocketClient>();
    if (!withRuntime) engine_.scene().Find("VantrelRuntime")->GetComponent<vantrel::VantrelVornRuntime>()->SetEnabled(false);
    if (recording) recording_.emplace(data_ / "relay", *client_, *deviceClock_);
    std::vector<const vorn::TextMesh*> texts;
    for (const char* name : {"BvpHeartRateText", "VantrelVrSessionTimerText"})
      texts.push_back(engine_.scene().Find(name)->GetComponent<vorn::TextMesh>());
    texts_.Watch(std::move(texts));
  }
  ~WorldRig() { engine_.console().RemoveSink(&counter_); }

  // Waits, untimed, for the next frame's time on the 75 Hz grid, then runs the frame; returns
  // its duration. Counts the frame's main-thread allocations and whether it wrote or changed.
  double PacedFrame(std::uint64_t& allocations, bool& quiet) {
    pacer_.WaitForNextFrame();
    texts_.Before();
    const long long linesBefore = counter_.lines;

    const std::uint64_t allocationsBefore = bench::ThreadAllocationCount();
    const auto start = Clock::now();
    engine_.Step();
    if (recording_) recording_->AfterFrame();
    const auto end = Clock::now();
    allocations = bench::ThreadAllocationCount() - allocationsBefore;

    quiet = counter_.lines == linesBefore;
    quiet = quiet && texts_.Unchanged();
    return std::chrono::duration<double>(end - start).count();
  }

  void StartPacing() { pacer_.Start(); }
  // Time spent in the recorder (the tap's copies and the hand-over) since the last call.
  double TakeRecordingSeconds() { return recording_ ? recording_->TakeSeconds() : 0; }
  bool Live() const { return client_->ConnectionStatus() == "connected" && client_->LastMessageAgeMs() >= 0; }

 private:
  TempDir data_;
  vorn::Engine engine_{nullptr, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  std::unique_ptr<android::DeviceClock> deviceClock_;
  desktop::DataDirectory directory_;
  desktop::DesktopHost host_;
  std::unique_ptr<xr::Headset> headset_;
  LogLineCounter counter_;
  vantrel::VantrelVornWebSocketClient* client_ = nullptr;
  bench::TextWatch texts_;
  bench::FramePacer pacer_;
  std::optional<bench::RelayRecording> recording_;
  vorn::ServiceRegistration clockService_;
  desktop::DesktopHostServices hostServices_;
  vorn::ServiceRegistration headsetService_;
};

void BM_WorldFrameWithLiveRelay(benchmark::State& state) {
  bench::LiveRelay relay;
  WorldRig world(relay.port(), state.range(0) != 0, state.range(1) != 0, state.range(2) != 0);
  world.StartPacing();
  std::uint64_t allocations = 0;
  bool quiet = false;
  // Connected, the first values in, and past the start-up lines and the first text changes.
  for (int frame = 0; frame < 75 * 3 || !world.Live(); ++frame) {
    world.PacedFrame(allocations, quiet);
    if (frame > 75 * 10) {
      state.SkipWithError("the relay client did not connect");
      return;
    }
  }

  world.TakeRecordingSeconds();
  bench::FrameTally tally;
  for (auto _ : state) {
    const double frame = world.PacedFrame(allocations, quiet);
    state.SetIterationTime(frame);
    tally.Add(frame, allocations, quiet);
  }
  tally.Report(state, kFrameSeconds, world.TakeRecordingSeconds());
}
// 20 s of frames at 75 Hz each.
BENCHMARK(BM_WorldFrameWithLiveRelay)
    ->ArgNames({"busy", "runtime", "record"})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 0, 0})
    ->UseManualTime()
    ->Iterations(1500)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
