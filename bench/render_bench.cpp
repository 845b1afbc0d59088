// Headless frame time on the software rasteriser: an empty frame (the camera clearing, nothing
// else) and the world scene with live data from the relay simulator (`vantrel relay serve`, in
// its own process, as the relay service is), head on the traces, each at several eye sizes
// and sample counts (arguments: eye width, eye height, samples per pixel, eyes drawn: 2, or 1 as
// for a window showing one eye). The world's figure
// is also given as a ratio to the empty frame, measured on the same renderer just before, and
// with the heap allocations of this process per frame. Every frame ends with glFinish, so the
// rasteriser's own threads are inside the measurement.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "alloc_counter.hpp"
#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "relay/register.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "world/register.hpp"
#include "xr/components.hpp"
#include "xr/simulated/input_script.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace {

constexpr double kFrameSeconds = 1.0 / 72;

desktop::gl::RendererSettings Settings(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0.064f, static_cast<int>(state.range(2))};
}

// The eye sizes: the default window's, and a headset of this class (about 1920 x 2160 per eye).
void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 2160}})
    for (int samples : {1, 4}) b->Args({width, height, samples, 2});
  b->Args({1280, 720, 4, 1});
  b->ArgNames({"w", "h", "samples", "eyes"});
}

struct Rig {
  explicit Rig(const benchmark::State& state) : renderer(engine, Settings(state)) {
    const int eyes = static_cast<int>(state.range(3));
    renderer.SetEyesWanted([eyes] { return eyes; });
  }

  std::unique_ptr<desktop::gl::GlContext> context = desktop::gl::CreateHeadlessContext();
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  desktop::gl::GlRenderer renderer;
  vorn::ServiceRegistration textureDevice = engine.services().Provide<vorn::TextureDevice>(renderer);

  void Frame() {
    clock.Advance(kFrameSeconds);
    engine.Step();
    glFinish();
  }
  // Seconds per frame over `frames` frames.
  double TimeFrames(int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) Frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  }
  void EmptyScene() {
    vorn::Node& node = engine.NewScene("empty").CreateNode("Main Camera");
    node.SetTag("MainCamera");
    node.AddComponent<vorn::Camera>().SetClearFlags(vorn::CameraClearFlags::SolidColor);
  }
};

void BM_EmptyFrame(benchmark::State& state) {
  Rig rig(state);
  rig.EmptyScene();
  rig.TimeFrames(5);
  for (auto _ : state) rig.Frame();
}
BENCHMARK(BM_EmptyFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// `vantrel relay serve` on a free port; its first line says where it listens.
class RelayProcess {
 public:
  RelayProcess() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      const std::string program = VANTREL_BINARY_DIR "/apps/vantrel/vantrel";
      ::execl(program.c_str(), program.c_str(), "relay", "serve", "--port", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = ::fdopen(out[0], "r");
    char line[256] = {};
    // "relay: listening on ws://127.0.0.1:PORT/ws (...)"
    if (output_ && std::fgets(line, sizeof line, output_)) std::sscanf(line, "relay: listening on ws://127.0.0.1:%d", &port_);
  }
  ~RelayProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGINT);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_) std::fclose(output_);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
  int port_ = 0;
};

void BM_WorldFrame(benchmark::State& state) {
  RelayProcess relay;
  if (relay.port() == 0) {
    state.SkipWithError("the relay simulator did not start (build the vantrel program)");
    return;
  }
  Rig rig(state);
  rig.EmptyScene();
  rig.TimeFrames(20);
  const double empty = rig.TimeFrames(300);

  auto headset = xr::simulated::CreateSimulatedHeadset(
      rig.engine, xr::simulated::CreateScriptInput(
                      xr::simulated::LoadInputScript(VANTREL_ASSETS_DIR "/input/world_watch.json")));
  const vorn::ServiceRegistration headsetService = rig.engine.services().Provide<xr::Headset>(*headset);
  vorn::ComponentRegistry registry;
  xr::RegisterXrComponents(registry);
  vantrel::RegisterRelayComponents(registry);
  vantrel::RegisterWorldComponents(registry);
  vorn::SceneLoadOptions options;
  options.overrides.push_back(
      {"VantrelVornWebSocketClient", {{"Port", relay.port()}}, "the benchmark's relay", false});
  vorn::LoadSceneFile(rig.engine, registry, VANTREL_ASSETS_DIR "/scenes/world.json", options);
  // Five seconds of frames in real time, so the pulse trace fills up from the live relay.
  const auto warm = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < warm) rig.Frame();

  const auto allocationsBefore = bench::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  const double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(frames);
  state.counters["empty_ms"] = empty * 1000;
  state.counters["ratio_to_empty"] = perFrame / empty;
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocationsBefore),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WorldFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
