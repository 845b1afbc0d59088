// Headless frame time on the software rasteriser at 1280 x 720 per eye: an empty frame (clear
// only) and a scene, with the scene's time also given as a ratio to the empty frame measured
// on the same renderer, and the heap allocations of a steady-state frame. Every frame ends
// with glFinish, so the rasteriser's own threads are inside the measurement.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"
#include "vorn/text/text_mesh.hpp"

namespace {

constexpr int kEyeWidth = 1280, kEyeHeight = 720;

struct Rig {
  std::unique_ptr<desktop::gl::GlContext> context = desktop::gl::CreateHeadlessContext();
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  desktop::gl::GlRenderer renderer{engine, desktop::gl::RendererSettings{kEyeWidth, kEyeHeight, 0.064f}};

  void Frame() {
    clock.Advance(1.0 / 72);
    engine.Step();
    glFinish();
  }
  void Camera(vorn::Scene& scene) {
    vorn::Node& node = scene.CreateNode("Main Camera");
    node.SetTag("MainCamera");
    node.SetPosition({0, 1.6f, 0});
    auto& camera = node.AddComponent<vorn::Camera>();
    camera.SetClearFlags(vorn::CameraClearFlags::SolidColor);
    camera.SetStereoEnabled(true);
  }
  // Seconds per frame over `frames` frames, after a warm-up.
  double TimeFrames(int frames) {
    for (int i = 0; i < 5; ++i) Frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) Frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  }
};

// A landscape-like load: ground, trees of lit spheres, two live traces over everything, a
// readout and a plate of text.
void BuildScene(Rig& rig) {
  vorn::Scene& scene = rig.engine.NewScene("bench");
  rig.Camera(scene);
  vorn::Shaders& shaders = vorn::Shaders::Of(rig.engine);
  auto material = [&](std::string_view shader, vorn::Color color) -> vorn::Material& {
    auto& m = rig.engine.CreateAsset<vorn::Material>(shaders.Find(shader), "bench");
    m.SetColor(color);
    return m;
  };
  vorn::Node& ground = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Ground");
  ground.SetPosition({0, 0, 10});
  ground.SetEulerAngles({90, 0, 0});
  ground.SetLocalScale({60, 60, 1});
  ground.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(&material("Standard", {0.3f, 0.5f, 0.2f, 1}));
  vorn::Material& canopy = material("Standard", {0.1f, 0.6f, 0.2f, 1});
  for (int i = 0; i < 40; ++i) {
    vorn::Node& tree = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "CanopyBase");
    tree.SetPosition({-15.0f + 0.75f * static_cast<float>(i), 2, 8.0f + static_cast<float>(i % 5) * 3});
    tree.SetLocalScale({2, 3, 2});
    tree.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(&canopy);
  }
  vorn::Material& overlay = material("Hidden/Internal-Colored", {1, 0.08f, 0.05f, 1});
  overlay.SetRenderQueue(5000);
  overlay.SetInt("_SrcBlend", 5);
  overlay.SetInt("_DstBlend", 10);
  overlay.SetInt("_Cull", 0);
  overlay.SetInt("_ZWrite", 0);
  overlay.SetInt("_ZTest", 8);
  for (int trace = 0; trace < 2; ++trace) {
    auto& line = scene.CreateNode("Trace").AddComponent<vorn::LineRenderer>();
    const int count = trace == 0 ? 240 : 1200;
    std::vector<vorn::Vector3> points;
    for (int i = 0; i < count; ++i)
      points.emplace_back(-0.45f + 0.9f * static_cast<float>(i) / static_cast<float>(count - 1),
                          2.0f + 0.105f * (trace == 0 ? 1.0f : -1.0f) + 0.05f * std::sin(static_cast<float>(i) * 0.1f),
                          2.62f);
    line.SetPositions(points);
    line.SetStartWidth(0.006f);
    line.SetEndWidth(0.006f);
    line.SetSharedMaterial(&overlay);
  }
  for (int i = 0; i < 4; ++i) {
    vorn::Node& node = scene.CreateNode("Text");
    node.SetPosition({0.5f, 1.5f + 0.1f * static_cast<float>(i), 2.6f});
    auto& text = node.AddComponent<vorn::TextMesh>();
    text.SetText("HR: 72  LF/HF: 1.23");
    text.SetFontSize(48);
    text.SetCharacterSize(0.018f);
  }
}

void BM_EmptyFrame(benchmark::State& state) {
  Rig rig;
  rig.Camera(rig.engine.scene());
  for (int i = 0; i < 5; ++i) rig.Frame();
  for (auto _ : state) rig.Frame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_SceneFrame(benchmark::State& state) {
  Rig rig;
  rig.Camera(rig.engine.scene());
  const double empty = rig.TimeFrames(20);
  BuildScene(rig);
  for (int i = 0; i < 10; ++i) rig.Frame();
  const auto allocationsBefore = bench::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    rig.Frame();
    ++frames;
  }
  const double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  state.counters["ratio_to_empty"] = perFrame / empty;
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocationsBefore),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
