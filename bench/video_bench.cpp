// Decode throughput of the video player beside FFmpeg's own command-line decoder: the 360
// sample decoded into a 4096 x 2048 texture by the player, and `ffmpeg -benchmark` decoding
// the same file to nothing with the same thread count, in one run. Counters: player_fps,
// ffmpeg_fps and ratio (player over ffmpeg; the goal is at least 0.9).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "vorn/core/engine.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/video/video_player.hpp"

namespace {

const std::string kMovie = std::string(VANTREL_BINARY_DIR) + "/../assets/Media/360_test_pattern.mp4";

// Plays the movie once to its end, showing every picture; frames per second of wall time
// from Play to the last picture (opening included, as in ffmpeg's figure).
double PlayerFps(int threads) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  vorn::VideoPlayer& player = engine.NewScene("bench").CreateNode("Movie").AddComponent<vorn::VideoPlayer>();
  player.playOnAwake = false;
  player.url = kMovie;
  player.decoderThreads = threads;
  player.skipOnDrop = false;  // the clock waits for the decoder: every picture is decoded and shown
  player.audioOutputMode = vorn::VideoAudioOutputMode::None;
  auto& texture = engine.CreateAsset<vorn::RenderTexture>(4096, 2048);
  texture.Create();
  player.targetTexture = &texture;
  bool ended = false;
  std::string error;
  std::int64_t shown = 0;
  std::int64_t last = -1;
  player.loopPointReached.Subscribe([&](vorn::VideoPlayer&) { ended = true; });
  player.errorReceived.Subscribe([&](vorn::VideoPlayer&, const std::string& m) { error = m; });
  const auto start = std::chrono::steady_clock::now();
  player.Play();
  while (!ended && error.empty()) {
    clock.Advance(1.0 / 30);
    engine.Step();
    if (player.frame() != last) {
      last = player.frame();
      ++shown;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!error.empty()) throw std::runtime_error(error);
  return static_cast<double>(shown) / seconds;
}

// Frames per second of `ffmpeg -benchmark -threads N -i FILE -f null -` (frames over rtime).
double FfmpegFps(int threads) {
  const std::string command =
      fmt::format("ffmpeg -nostdin -hide_banner -benchmark -threads {} -i '{}' -an -f null - 2>&1", threads, kMovie);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run ffmpeg");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  std::smatch frames, time;
  std::string::const_iterator from = output.cbegin();
  // The progress line is rewritten in place; the last "frame=" is the total.
  for (std::smatch m; std::regex_search(from, output.cend(), m, std::regex(R"(frame=\s*(\d+))")); from = m[0].second)
    frames = m;
  if (frames.empty() || !std::regex_search(output, time, std::regex(R"(rtime=([0-9.]+)s)")))
    throw std::runtime_error("unexpected ffmpeg output: " + output);
  return std::stod(frames[1].str()) / std::stod(time[1].str());
}

void BM_PlayerBesideFfmpeg(benchmark::State& state) {
  if (!std::filesystem::exists(kMovie)) {
    state.SkipWithError("sample media missing: run scripts/make-assets");
    return;
  }
  const int threads = static_cast<int>(state.range(0));
  double player = 0, ffmpeg = 0;
  for (auto _ : state) {
    player += PlayerFps(threads);
    ffmpeg += FfmpegFps(threads);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["player_fps"] = player / runs;
  state.counters["ffmpeg_fps"] = ffmpeg / runs;
  state.counters["ratio"] = player / ffmpeg;
}
BENCHMARK(BM_PlayerBesideFfmpeg)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
