// Per-frame cost of the biofeedback chain: one sample through the pipeline and the rule
// engine, and a whole demo scene frame (with and without its orb, floor and label).
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "logic/biofeedback_logic_engine.hpp"
#include "logic/pico_demo_runtime.hpp"
#include "logic/signal_processing_pipeline.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/primitives.hpp"

namespace {

using namespace vantrel::quest;

void ReportAllocations(benchmark::State& state, std::uint64_t before, const char* name) {
  state.counters[name] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                            benchmark::Counter::kAvgIterations);
}

void BM_ProcessAndEvaluate(benchmark::State& state) {
  signals::SignalProcessingPipeline pipeline;
  const logic::BiofeedbackRuleProfile profile;
  signals::SignalSample sample{0, 74, 41, 480, 0.55f, 0.6f, "simulator"};
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    sample.CalmScore = sample.CalmScore > 0.9f ? 0.1f : sample.CalmScore + 0.01f;
    const signals::NormalizedSignalState s = pipeline.Process(sample, signals::SignalInputMode::Simulator);
    benchmark::DoNotOptimize(logic::BiofeedbackLogicEngine::Evaluate(s, &profile));
  }
  ReportAllocations(state, before, "allocs/sample");
}
BENCHMARK(BM_ProcessAndEvaluate);

// range(0): 1 with the orb, floor and label, 0 with no references.
void BM_DemoFrame(benchmark::State& state) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"});
  vorn::Scene& scene = engine.NewScene("demo");
  engine.BeginSceneLoad();
  auto& runtime = scene.CreateNode("Demo").AddComponent<vantrel::pico::PicoDemoRuntime>();
  if (state.range(0)) {
    runtime.Orb = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "Orb").GetComponent<vorn::Renderable>();
    runtime.Floor = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Quad, "Floor").GetComponent<vorn::Renderable>();
    runtime.StatusLabel = &scene.CreateNode("StatusLabel").AddComponent<vorn::TextMesh>();
  }
  engine.EndSceneLoad();
  auto frame = [&] {
    clock.Advance(1.0 / 75);
    engine.Step();
  };
  for (int i = 0; i < 750; ++i) frame();  // warm up: every buffer at its working size
  const auto before = bench::AllocationCount();
  for (auto _ : state) frame();
  ReportAllocations(state, before, "allocs/frame");
}
BENCHMARK(BM_DemoFrame)->Arg(0)->Arg(1);

}  // namespace
BENCHMARK_MAIN();
