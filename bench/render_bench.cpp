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
#include <ctime>
#include <cstdio>
#include <string>

#include "alloc_counter.hpp"
#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "relay/register.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "vorn/text/text_mesh.hpp"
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

// The training's instrument texts as a panel 2.2 m ahead (their character sizes, 0.0065 to 0.021)
// over a white wall, so every glyph draws its halo and its core. The texts' share: the frame
// beside the same frame with the panel hidden, measured on the same renderer just before, both
// in the process's CPU time (the rasteriser's threads included), which a shared machine
// disturbs less than the wall clock.
void BM_TextPanelFrame(benchmark::State& state) {
  Rig rig(state);
  rig.EmptyScene();
  vorn::Scene& scene = rig.engine.scene();
  vorn::Node& wall = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Wall");
  wall.SetPosition({0, 0, 3});
  wall.SetLocalScale({10, 10, 1});
  wall.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(
      &rig.engine.CreateAsset<vorn::Material>(vorn::Shaders::Of(rig.engine).Find("Unlit/Color"), "wall"));
  struct Caption {
    const char* text;
    float x, y, size;
  };
  const Caption captions[] = {
      {"Time remaining: 00:04:59", -0.18f, 0.49f, 0.013f}, {"Inhale", -0.18f, 0.37f, 0.019f},
      {"Heart signal", -0.6f, 0.14f, 0.012f},             {"Focus\n63", -0.6f, -0.06f, 0.012f},
      {"Blood oxygen", 0.34f, 0.48f, 0.01f},              {"98.25%", 0.34f, 0.4f, 0.014f},
      {"80\u2013100%", 0.34f, 0.025f, 0.0065f},          {"PI%", 0.68f, 0.48f, 0.01f},
      {"3.658%", 0.68f, 0.4f, 0.014f},                    {"0\u201320%", 0.68f, 0.025f, 0.0065f},
      {"Relaxation", 0.47f, -0.07f, 0.016f},              {"10.21", 0.47f, -0.435f, 0.021f},
      {"Heart rate: 63", -0.32f, -0.25f, 0.016f},         {"LF/HF: waiting for calculated data", -0.32f, -0.5f, 0.01f}};
  vorn::Node& panel = scene.CreateNode("Panel");
  panel.SetPosition({0, -0.05f, 2.2f});
  auto caption = [&](const std::string& text, float x, float y, float size) {
    vorn::Node& node = scene.CreateNode("Caption");
    node.SetParent(&panel, false);
    node.SetLocalPosition({x * 0.8f, y * 0.8f, 0});
    auto& mesh = node.AddComponent<vorn::TextMesh>();
    mesh.SetText(text);
    mesh.SetFontSize(48);
    mesh.SetCharacterSize(size);
    mesh.SetAnchor(vorn::TextAnchor::MiddleCenter);
  };
  for (const Caption& c : captions) caption(c.text, c.x, c.y, c.size);
  for (int v = 0; v <= 20; v += 2) caption(std::to_string(v), 0.4f + 0.02f * static_cast<float>(v), -0.3f, 0.009f);
  const auto cpuSeconds = [] {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  };
  const auto cpuPerFrame = [&](int frames) {
    const double start = cpuSeconds();
    for (int i = 0; i < frames; ++i) rig.Frame();
    return (cpuSeconds() - start) / frames;
  };
  rig.Frame();  // laid out, glyphs in the atlas
  panel.SetActive(false);
  cpuPerFrame(10);
  const double wallOnly = cpuPerFrame(60);
  panel.SetActive(true);
  cpuPerFrame(10);

  const double start = cpuSeconds();
  std::int64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  const double perFrame = (cpuSeconds() - start) / static_cast<double>(frames);
  state.counters["cpu_ms"] = perFrame * 1000;
  state.counters["wall_only_cpu_ms"] = wallOnly * 1000;
  state.counters["ratio_to_wall_only"] = perFrame / wallOnly;
}
BENCHMARK(BM_TextPanelFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// A frame in which a text shows a glyph the atlas does not hold yet: the glyph is drawn into
// the atlas and uploaded. Cyrillic and extended Latin letters, a new one a frame. Each such
// frame follows one that shows a letter the atlas already holds, the ratio's base, so both are
// measured under the same load.
void BM_NewGlyphFrame(benchmark::State& state) {
  Rig rig(state);
  rig.EmptyScene();
  auto& text = rig.engine.scene().CreateNode("Caption").AddComponent<vorn::TextMesh>();
  text.node().SetPosition({0, 0, 2.2f});
  text.SetCharacterSize(0.02f);
  const auto show = [&](char32_t cp) {
    std::string utf8;
    utf8 += static_cast<char>(0xC0 | (cp >> 6));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    text.SetText(utf8);
    const auto start = std::chrono::steady_clock::now();
    rig.Frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  constexpr char32_t kHeld = 16;
  for (int i = 0; i < 4; ++i)
    for (char32_t cp = 0x100; cp < 0x100 + kHeld; ++cp) show(cp);
  char32_t next = 0x100 + kHeld;
  double held = 0, added = 0;
  for (auto _ : state) {
    held += show(0x100 + next % kHeld);
    if (next == 0x250) next = 0x400;
    const double seconds = show(next++);
    added += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["held_glyph_ms"] = benchmark::Counter(held * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio_to_held"] = added / held;
}
BENCHMARK(BM_NewGlyphFrame)
    ->Args({1280, 720, 4, 2})
    ->ArgNames({"w", "h", "samples", "eyes"})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
