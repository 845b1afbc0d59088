// Decode throughput of the video player beside FFmpeg's own command-line decoder, in one run,
// for two 4096 x 2048 360 movies: film-like footage (grain in every frame, made for the
// benchmarks by scripts/make-bench-media), whose decoding costs what real footage
// costs, and the flat test pattern of the tests, which decodes almost for free and so shows
// the player's fixed cost per picture. The player decodes into a 4096 x 2048 texture (its
// conversion to RGBA, on a thread of its own in slices on four threads, is work ffmpeg does
// not do);
// `ffmpeg -benchmark` decodes the same file to nothing with the same codec thread count.
// Each iteration runs the two back to back; the counters are medians over the iterations, so a
// burst of other load on the machine moves neither figure much: player_fps, ffmpeg_fps, ratio
// (of each iteration's pair; player over ffmpeg, the goal is at least 0.9) and the player's
// heap allocations per picture after the first ten.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.hpp"
#include "ffmpeg_decode.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/video/video_player.hpp"

namespace {

const std::string kAssets = std::string(VANTREL_BINARY_DIR) + "/../assets/";

struct Sample {
  const char* name;
  std::string path;
};
const Sample kSamples[] = {{"film_grain", kAssets + "Bench/360_film_grain.mp4"},
                           {"test_pattern", kAssets + "Media/360_test_pattern.mp4"}};

struct PlayerRun {
  double fps = 0;
  double allocationsPerPicture = 0;
};

// Plays the movie once to its end, showing every picture; frames per second of wall time from
// the moment it is prepared (ffmpeg's figure, too, leaves out opening the file) to the last
// picture.
PlayerRun PlayerFps(const std::string& movie, int threads) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  vorn::VideoPlayer& player = engine.NewScene("bench").CreateNode("Movie").AddComponent<vorn::VideoPlayer>();
  player.playOnAwake = false;
  player.url = movie;
  player.decoderThreads = threads;
  player.skipOnDrop = false;  // the clock waits for the decoder: every picture is decoded and shown
  player.audioOutputMode = vorn::VideoAudioOutputMode::None;
  auto& texture = engine.CreateAsset<vorn::RenderTexture>(4096, 2048);
  texture.Create();
  player.targetTexture = &texture;
  bool ended = false;
  std::string error;
  std::chrono::steady_clock::time_point start;
  player.prepareCompleted.Subscribe([&](vorn::VideoPlayer& p) {
    start = std::chrono::steady_clock::now();
    p.Play();
  });
  player.loopPointReached.Subscribe([&](vorn::VideoPlayer&) { ended = true; });
  player.errorReceived.Subscribe([&](vorn::VideoPlayer&, const std::string& m) { error = m; });
  constexpr std::int64_t kWarmUp = 10;
  std::int64_t shown = 0;
  std::int64_t last = -1;
  std::uint64_t allocationsAfterWarmUp = 0;
  player.Prepare();
  while (!ended && error.empty()) {
    clock.Advance(1.0 / 30);
    engine.Step();
    if (player.frame() != last) {
      last = player.frame();
      if (++shown == kWarmUp) allocationsAfterWarmUp = bench::AllocationCount();
    } else {
      // Waits a little, as a render loop waits for the display, rather than spinning on a
      // core the decoder could use; the picture queue holds far more than this.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!error.empty()) throw std::runtime_error(error);
  const auto allocations = static_cast<double>(bench::AllocationCount() - allocationsAfterWarmUp);
  return {static_cast<double>(shown) / seconds, shown > kWarmUp ? allocations / static_cast<double>(shown - kWarmUp) : 0};
}

void PlayerBesideFfmpeg(benchmark::State& state, const Sample& sample, int threads) {
  if (!std::filesystem::exists(sample.path)) {
    state.SkipWithError("benchmark media missing: run scripts/make-bench-media");
    return;
  }
  std::vector<double> player, ffmpeg, ratio, allocations;
  for (auto _ : state) {
    const PlayerRun run = PlayerFps(sample.path, threads);
    player.push_back(run.fps);
    allocations.push_back(run.allocationsPerPicture);
    ffmpeg.push_back(bench::FfmpegDecodeFps(fmt::format("-threads {} -i '{}' -an", threads, sample.path)));
    ratio.push_back(player.back() / ffmpeg.back());
  }
  state.counters["player_fps"] = bench::Median(player);
  state.counters["ffmpeg_fps"] = bench::Median(ffmpeg);
  state.counters["ratio"] = bench::Median(ratio);
  state.counters["allocs/picture"] = bench::Median(allocations);
}

}  // namespace

int main(int argc, char** argv) {
  // Each thread count with both movies, next to each other.
  for (const int threads : {1, 2, 4})
    for (const Sample& sample : kSamples)
      benchmark::RegisterBenchmark(fmt::format("PlayerBesideFfmpeg/{}/threads:{}", sample.name, threads).c_str(),
                                   [&sample, threads](benchmark::State& state) { PlayerBesideFfmpeg(state, sample, threads); })
          ->Iterations(5)
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
