// Per-frame cost of controller-ray dragging: ten panels (a plate and a caption each), both
// controllers pointing into them, one of them dragging, the layout revision checked twice a
// second against the desktop host's preference file; and one ray's hit test on its own.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../tests/support/test_input.hpp"
#include "alloc_counter.hpp"
#include "android/clocks/device_clocks.hpp"
#include "desktop/host/desktop_host.hpp"
#include "interaction/pico_vr_drag.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/shaders.hpp"
#include "vorn/text/text_mesh.hpp"
#include "xr/camera_rig.hpp"
#include "xr/controllers.hpp"
#include "xr/simulated/simulated_headset.hpp"

namespace {

using vantrel::pico::PicoVrDrag;
using vorn::Node;
using vorn::Vector3;

using vantrel::testing::TestInput;

// Poses the controller so its ray leaves from `origin` towards `target`.
xr::simulated::Pose Aim(const Vector3& origin, const Vector3& target) {
  const vorn::Quaternion rotation =
      vorn::math::LookRotation(target - origin) * vorn::math::Inverse(vorn::math::LookRotation({0, -0.25f, 1}));
  return {origin - rotation * Vector3(0, 0, 0.06f), rotation};
}

Node& Panel(vorn::Scene& scene, int index) {
  Node& panel = scene.CreateNode("Panel" + std::to_string(index));
  panel.SetPosition({(index % 5) * 0.5f - 1.0f, 1.2f + (index / 5) * 0.4f, 2.0f + index * 0.01f});
  Node& plate = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Plate");
  scene.engine().DestroyImmediate(*plate.GetComponent<vorn::Collider>());
  plate.SetParent(&panel, false);
  plate.SetLocalScale({0.45f, 0.3f, 1});
  Node& caption = scene.CreateNode("Caption", &panel);
  caption.SetLocalPosition({0, 0, -0.005f});
  caption.AddComponent<vorn::TextMesh>().SetText(panel.name());
  return panel;
}

struct DragScene {
  DragScene() {
    input.head.position = {0, 1.6f, 0};
    input.controllers[0] = Aim({0.2f, 1.4f, 0.4f}, {0, 1.6f, 2});
    input.controllers[1] = Aim({-0.2f, 1.4f, 0.4f}, {-1, 1.2f, 2});
    input.held[0][static_cast<int>(xr::simulated::Button::Trigger)] = true;
    hostServices = desktop::ProvideHostServices(engine.services(), host);
    headsetService = engine.services().Provide<xr::Headset>(*headset);
    vorn::Scene& scene = engine.NewScene("drag");
    Node& rig = scene.CreateNode("Rig");
    Node& head = scene.CreateNode("Head", &rig);
    rig.AddComponent<xr::CameraRig>();
    scene.CreateNode("Controllers").AddComponent<xr::Controllers>();
    Frame();
    drag = &scene.CreateNode("PicoTraining").AddComponent<PicoVrDrag>();
    drag->Initialize(vorn::Shader::Find(engine, vorn::BuiltinShaders::UnlitColor), &head);
    for (int i = 0; i < 10; ++i) drag->Register(&Panel(scene, i));
    // The trigger goes down after the controllers are up: hand 0 grabs a panel.
    input.held[0][static_cast<int>(xr::simulated::Button::Trigger)] = false;
    Frame();
    input.held[0][static_cast<int>(xr::simulated::Button::Trigger)] = true;
    for (int i = 0; i < 750; ++i) Frame();  // warm up: every buffer at its working size
  }
  ~DragScene() {
    engine.NewScene("closed");
    std::filesystem::remove_all(root);
  }
  void Frame() {
    clock.Advance(1.0 / 75);
    engine.Step();
  }

  std::filesystem::path root = std::filesystem::temp_directory_path() / ("vantrel-drag-bench-" + std::to_string(::getpid()));
  xr::simulated::InputState input;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  std::unique_ptr<android::DeviceClock> deviceClock = android::CreateEngineDeviceClock(clock, 1'797'543'817'000, 50'000);
  desktop::DataDirectory directory{root};
  desktop::DesktopHost host{engine, directory, *deviceClock, {}};
  std::unique_ptr<xr::Headset> headset = xr::simulated::CreateSimulatedHeadset(engine, std::make_unique<TestInput>(input));
  PicoVrDrag* drag = nullptr;
  desktop::DesktopHostServices hostServices;
  vorn::ServiceRegistration headsetService;
};

void BM_DragFrame(benchmark::State& state) {
  DragScene scene;
  if (!scene.drag->IsDragging()) state.SkipWithError("hand 0 did not grab a panel");
  const auto before = bench::AllocationCount();
  for (auto _ : state) scene.Frame();
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragFrame);

void BM_PickTenPanels(benchmark::State& state) {
  DragScene scene;
  const vorn::Ray ray({-0.2f, 1.4f, 0.4f}, Vector3(-1, 1.2f, 2) - Vector3(-0.2f, 1.4f, 0.4f));
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    float distance = 0;
    benchmark::DoNotOptimize(scene.drag->Pick(ray, distance));
  }
  state.counters["allocs/pick"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PickTenPanels);

}  // namespace
BENCHMARK_MAIN();
