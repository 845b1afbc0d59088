// Per-frame cost of the engine and its heap allocations in steady state (the figure to reach
// is 0): idle components, unchanged and changing text meshes, and a chart-like line update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/text/text_mesh.hpp"

namespace {

class Idle final : public vorn::Component {
 public:
  int frames = 0;

 protected:
  void Update() override { ++frames; }
};

// Keeps a coroutine that waits for the next frame, over and over.
class Ticking final : public vorn::Component {
 protected:
  void Start() override { StartCoroutine(EveryFrame()); }

 private:
  vorn::Routine EveryFrame() {
    for (;;) co_await vorn::NextFrame{};
  }
};

// An engine with fonts available and a fixed 72 Hz clock.
struct Rig {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::Scene& scene = engine.NewScene("bench");

  void Frame() {
    clock.Advance(1.0 / 72);
    engine.Step();
  }
  void WarmUp() {
    for (int i = 0; i < 10; ++i) Frame();
  }
};

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_IdleFrame(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < state.range(0); ++i) rig.scene.CreateNode("Node" + std::to_string(i)).AddComponent<Idle>();
  rig.WarmUp();
  const auto before = bench::AllocationCount();
  for (auto _ : state) rig.Frame();
  ReportAllocations(state, before);
}
BENCHMARK(BM_IdleFrame)->Arg(1000);

// The same frame with a coroutine per node resuming every frame.
void BM_IdleFrameWithCoroutines(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < state.range(0); ++i) {
    vorn::Node& node = rig.scene.CreateNode("Node" + std::to_string(i));
    node.AddComponent<Idle>();
    node.AddComponent<Ticking>();
  }
  rig.WarmUp();
  const auto before = bench::AllocationCount();
  for (auto _ : state) rig.Frame();
  ReportAllocations(state, before);
}
BENCHMARK(BM_IdleFrameWithCoroutines)->Arg(1000);

// The text is written every frame, as a readout does, but does not change.
void BM_UnchangedTextMeshes(benchmark::State& state) {
  Rig rig;
  std::vector<vorn::TextMesh*> texts;
  for (int i = 0; i < state.range(0); ++i) {
    auto& t = rig.scene.CreateNode("Text" + std::to_string(i)).AddComponent<vorn::TextMesh>();
    t.SetFontSize(48);
    t.SetCharacterSize(0.016f);
    texts.push_back(&t);
  }
  const std::string caption = "HR: 72  LF/HF: 1.23";
  for (auto* t : texts) t->SetText(caption);
  rig.WarmUp();
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    for (auto* t : texts) t->SetText(caption);
    rig.Frame();
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_UnchangedTextMeshes)->Arg(100);

// A session timer: a new text of the same length every frame, laid out again each time.
void BM_TextRebuildSameLength(benchmark::State& state) {
  Rig rig;
  auto& t = rig.scene.CreateNode("Timer").AddComponent<vorn::TextMesh>();
  t.SetFontSize(72);
  t.SetCharacterSize(0.026f);
  std::string text = "00:00:00";
  t.SetText(text);
  rig.WarmUp();
  for (int s = 0; s < 60; ++s) {  // every pair of digits once, so glyphs and kerning are known
    text[6] = static_cast<char>('0' + s / 10);
    text[7] = static_cast<char>('0' + s % 10);
    t.SetText(text);
    rig.Frame();
  }
  int second = 0;
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    ++second;
    text[7] = static_cast<char>('0' + second % 10);
    text[6] = static_cast<char>('0' + (second / 10) % 6);
    t.SetText(text);
    rig.Frame();
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_TextRebuildSameLength);

// A chart trace: every frame all points move (auto-scaled redraw of a 240-sample ring).
void BM_LineRendererUpdate(benchmark::State& state) {
  Rig rig;
  auto& line = rig.scene.CreateNode("Trace").AddComponent<vorn::LineRenderer>();
  line.SetUseWorldSpace(false);
  const int count = static_cast<int>(state.range(0));
  line.SetPositionCount(count);
  rig.WarmUp();
  int frame = 0;
  const auto before = bench::AllocationCount();
  for (auto _ : state) {
    ++frame;
    line.SetPositionCount(count);
    for (int i = 0; i < count; ++i)
      line.SetPosition(i, {-0.45f + 0.9f * i / (count - 1), 0.05f * std::sin(0.1f * (i + frame)), 0});
    benchmark::DoNotOptimize(line.bounds());
    rig.Frame();
  }
  ReportAllocations(state, before);
}
BENCHMARK(BM_LineRendererUpdate)->Arg(240);

}  // namespace

BENCHMARK_MAIN();
