// Per-frame cost of the platform stand-ins and their heap allocations in steady state (the
// figure to reach is 0): the simulated headset sampling an input script, the host answering
// the calls a scene makes every frame, and one telemetry packet going to its stream file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "alloc_counter.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/desktop_host.hpp"
#include "host/host_activity.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "xr/components.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace {

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

std::filesystem::path ScratchDirectory() {
  auto path = std::filesystem::temp_directory_path() / ("vantrel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(path);
  return path;
}

// An engine at 72 Hz with a rig, both controllers and the look-around script.
struct HeadsetRig {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  std::unique_ptr<xr::Headset> headset = xr::simulated::CreateSimulatedHeadset(
      engine, xr::simulated::CreateScriptInput(
                  xr::simulated::LoadInputScript(VANTREL_ASSETS_DIR "/input/look_around.json")));
  vorn::ServiceRegistration headsetService = engine.services().Provide<xr::Headset>(*headset);
  HeadsetRig() {
    vorn::ComponentRegistry registry;
    xr::RegisterXrComponents(registry);
    vorn::LoadSceneText(engine, registry, R"({"nodes": [{"name": "Rig",
      "components": [{"type": "HeadsetCameraRig"}, {"type": "HeadsetControllers"},
                     {"type": "HeadsetEyeManager", "settings": {"EyeTracking": true}}],
      "children": [{"name": "Head"}]}]})",
                        "bench.json");
  }
  void Frame() {
    clock.Advance(1.0 / 72);
    engine.Step();
  }
};

// What a movie scene asks of the headset in one frame: keys, eye data, sensors.
void BM_SimulatedHeadsetFrame(benchmark::State& state) {
  HeadsetRig rig;
  for (int i = 0; i < 10; ++i) rig.Frame();
  xr::EyeTrackingData eyes;
  int seen = 0;
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    rig.Frame();
    seen += rig.headset->GetKeyClick(0, xr::Key::Home) + rig.headset->GetKeyDown(1, xr::Key::App) +
            rig.headset->GetKey(1, xr::Key::Trigger) + rig.headset->GetEyeTrackingData(eyes) +
            rig.headset->ProximityStatus() + rig.headset->SixDofQualityStatus();
  }
  benchmark::DoNotOptimize(seen);
  ReportAllocations(state, before);
}
BENCHMARK(BM_SimulatedHeadsetFrame);

struct HostRig {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  std::unique_ptr<android::DeviceClock> deviceClock = android::CreateEngineDeviceClock(clock, 0, 0);
  std::filesystem::path root = ScratchDirectory();
  desktop::DataDirectory directory{root};
  desktop::DesktopHost host{engine, directory, *deviceClock, {}};
  desktop::DesktopHostServices hostServices = desktop::ProvideHostServices(engine.services(), host);
  ~HostRig() { std::filesystem::remove_all(root); }
};

// The host calls a movie frame makes: the review poll and the since-boot clock.
void BM_HostFrameCalls(benchmark::State& state) {
  HostRig rig;
  int requested = 0;
  std::int64_t now = 0;
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    requested += vantrel::host::FetchActivity(rig.engine)->isTrainingReviewRequested();
    now += vantrel::host::ElapsedRealtime(rig.engine);
  }
  benchmark::DoNotOptimize(requested);
  benchmark::DoNotOptimize(now);
  ReportAllocations(state, before);
}
BENCHMARK(BM_HostFrameCalls);

// One packet of 60 records with its context JSON, written to the stream file.
void BM_TelemetryPacket(benchmark::State& state) {
  HostRig rig;
  auto activity = vantrel::host::FetchActivity(rig.engine);
  const std::int64_t stream = activity->openPicoTelemetry();
  const std::vector<std::uint8_t> records(60 * 56, 0x5A);
  const std::string context(1200, 'x');
  for (int i = 0; i < 3; ++i) activity->submitPicoTelemetry(stream, records, 0, 60, context);
  const auto before = bench::AllocationCount();
  for (auto _ : state) activity->submitPicoTelemetry(stream, records, 0, 60, context);
  ReportAllocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (records.size() + context.size()));
}
BENCHMARK(BM_TelemetryPacket);

}  // namespace

BENCHMARK_MAIN();
