// Cost of turning an English caption into display text (translate, then convert), as the movie
// training does whenever it sets a text; the goal is well under 20 microseconds per caption.
// Run: build/release/bench/text_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "alloc_counter.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/engine.hpp"

namespace {

using vantrel::pico::PicoLocalization;

// The shipped catalogue, read before timing starts.
void UseShippedCatalogue() {
  static vorn::Engine engine{nullptr, {std::filesystem::path(VANTREL_ASSETS_DIR)}};
  PicoLocalization::Attach(engine);
  PicoLocalization::Logical("EXIT", "");
}

void Label(benchmark::State& state, const char* language, const char* english, const char* hebrew) {
  UseShippedCatalogue();
  PicoLocalization::Language = language;
  const auto before = bench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(PicoLocalization::Label(english, hebrew));
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - before),
                                                benchmark::Counter::kAvgIterations);
}

void CaptionValue(benchmark::State& state, const char* language) {
  UseShippedCatalogue();
  PicoLocalization::Language = language;
  for (auto _ : state)
    benchmark::DoNotOptimize(PicoLocalization::CaptionValue("Time remaining", "הזמן שנותר", "12:34"));
}

BENCHMARK_CAPTURE(Label, HebrewStatus, "he", "Heart signal · Focus · Relaxation", "אות הלב · מיקוד · רגיעה");
BENCHMARK_CAPTURE(Label, ArabicStatus, "ar", "Heart signal · Focus · Relaxation", "");
BENCHMARK_CAPTURE(Label, HebrewLongCaption, "he", "Video unavailable. Exit and choose another video.", "");
BENCHMARK_CAPTURE(Label, ArabicLongCaption, "ar", "Video unavailable. Exit and choose another video.", "");
BENCHMARK_CAPTURE(Label, EnglishStatus, "en", "Heart signal · Focus · Relaxation", "");
BENCHMARK_CAPTURE(CaptionValue, Hebrew, "he");
BENCHMARK_CAPTURE(CaptionValue, Arabic, "ar");

}  // namespace

BENCHMARK_MAIN();
