// Cost of the telemetry encoding done on the main thread: one full 56-byte record per 60 Hz
// tick, and one packet's context JSON (with its Base64 fields) about once a second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "alloc_counter.hpp"
#include "telemetry/base64.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "telemetry/telemetry_record.hpp"

namespace {

using vantrel::PicoHeadsetTelemetry;

vantrel::TelemetrySample FullSample() {
  vantrel::TelemetrySample s;
  s.firstRecordUs = 10'000'000;
  s.timeUs = 10'483'250;
  s.head = vantrel::TelemetryPose{{0.12f, 1.63f, -0.04f}, vorn::math::Euler(12, 200, -3)};
  s.left = {vorn::Vector3{-0.05f, -0.1f, 0.99f}, vorn::Vector3{-0.032f, 0.001f, 0.0f}, 3.4f, 0.92f};
  s.right = {vorn::Vector3{-0.03f, -0.1f, 0.99f}, vorn::Vector3{0.031f, 0.001f, 0.0f}, 3.5f, 0.9f};
  s.combinedGazeDirection = vorn::Vector3{-0.04f, -0.1f, 0.99f};
  s.combinedGazePoint = vorn::Vector3{0, 0.001f, 0};
  s.proximity = 0;
  return s;
}

void BM_EncodeFullRecord(benchmark::State& state) {
  const vantrel::TelemetrySample sample = FullSample();
  std::array<std::uint8_t, PicoHeadsetTelemetry::RecordBytes> record{};
  const auto allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantrel::EncodeTelemetryRecord(sample, record));
    benchmark::ClobberMemory();
  }
  state.counters["allocs/record"] = benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocationsBefore),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeFullRecord);

// A full packet's context: hashes, 60 records' area-of-interest bytes and a luminance grid.
void BM_PacketContextJson(benchmark::State& state) {
  std::array<std::uint8_t, 2 * PicoHeadsetTelemetry::MaxPacketRecords> aoi{};
  std::array<std::uint8_t, PicoHeadsetTelemetry::LuminanceGridBytes> grid{};
  for (size_t i = 0; i < aoi.size(); ++i) aoi[i] = static_cast<std::uint8_t>(i % 2 ? i % 4 : 0x03);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<std::uint8_t>(i * 3);
  PicoHeadsetTelemetry::Context c;
  c.mainHash = vantrel::TelemetryHash("https://videos.example.org/sessions/forest_360_sbs.mp4");
  c.extraHash = vantrel::TelemetryHash("https://videos.example.org/sessions/coach_blue.mp4");
  c.projection = "360_sbs";
  c.mainTime = 83.416666;
  c.mainFrame = 2502;
  c.mainPlaying = c.extraPlaying = c.extraVisible = c.eyeSupported = c.luminanceValid = c.eyeReadSucceeded = true;
  c.trackingState = 3;
  c.quality = 3;
  c.breathingPhase = 2;
  c.leftEyeStatus = c.rightEyeStatus = c.combinedEyeStatus = 15;
  c.extraPosition = {0.2f, 1.4f, 2.5f};
  c.extraScale = {1.6f, 0.9f, 1};
  c.breathingPosition = {0, 1.2f, 1.8f};
  c.breathingScale = {0.2f, 0.2f, 0.2f};
  c.extraRotation = vorn::math::Euler(0, 5, 0);
  c.luma8x8 = vantrel::Base64Encode(grid);
  c.lumaCapturedUs = 83'100'000;
  const auto allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    c.aoiAndBreathing = vantrel::Base64Encode(aoi);
    benchmark::DoNotOptimize(c.ToJson());
  }
  state.counters["allocs/packet"] = benchmark::Counter(
      static_cast<double>(bench::AllocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  state.counters["json_bytes"] = static_cast<double>(c.ToJson().size());
}
BENCHMARK(BM_PacketContextJson);

}  // namespace

BENCHMARK_MAIN();
