// The video player beside FFmpeg's own command-line decoder, for two 4096 x 2048 360 movies:
// film-like footage (grain in every frame, made for the benchmarks by scripts/make-bench-media),
// whose decoding costs what real footage costs, and the flat test pattern of the tests, which
// decodes almost for free and so shows the player's fixed cost per picture.
//
// PlayerBesideFfmpeg/SAMPLE/threads:N: each iteration decodes the movie to nothing with
// `ffmpeg -benchmark` at N codec threads, then plays it to its end at N threads, showing every
// picture, two ways: through the headless renderer, which takes the pictures as the decoder's
// YUV planes and converts them where it samples them ("planes"; the movie is the sky of a
// 64 x 32 eye, so it is uploaded every frame while drawing costs next to nothing), and with no
// renderer, where every picture is converted to RGBA on the CPU ("rgba"). Counters are medians
// over the iterations: frames per second, each path's ratio to ffmpeg's (of each iteration's
// pair; the goal is at least 0.95 for the planes), heap allocations per picture after the
// first ten (the goal is 0) and how long Play took, which the frame rates leave out: for the
// planes, Play has the renderer make its first buffers for the pictures (about 12 ms each with
// the software renderer, once per renderer), no part of the decoding rate yet some 7% of the
// short test pattern's time. The two paths take turns at running first.
//
// Upload4k30/PATH: the film plays in real time at its 30 frames per second in a 75 Hz loop, as
// a headless run plays it (pictures copied into their textures on the renderer's upload
// thread), and each frame that takes a new picture is measured on the main thread: the picture
// going to the texture and the renderer uploading it (the frame draws the sky into a 64 x 32
// eye, next to nothing). "planes" as above; "rgba" the renderer uploading RGBA pictures
// converted on the CPU, as before the planes. Counters: the main thread's CPU time in those
// frames, p50, p99 and max milliseconds (the goal for the planes: no frame over 2 ms); their
// wall time, which on a loaded machine also holds the time the thread was preempted; how many
// of them waited (a voluntary context switch: a lock or the driver blocked the thread); and the
// wall time of frames without a new picture, for comparison.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.hpp"
#include "ffmpeg_decode.hpp"
#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/gl_renderer.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/video/video_player.hpp"

namespace {

const std::string kAssets = std::string(VANTREL_BINARY_DIR) + "/../assets/";

struct Sample {
  const char* name;
  std::string path;
};
const Sample kSamples[] = {{"film_grain", kAssets + "Bench/360_film_grain.mp4"},
                           {"test_pattern", kAssets + "Media/360_test_pattern.mp4"}};

enum class Path { Planes, Rgba };

// An engine with a movie player into a 4096 x 2048 texture; for the planes, with the headless
// renderer drawing that texture as the sky of a tiny eye.
class Rig {
 public:
  Rig(Path path, bool realTime) : clock_(realTime ? nullptr : &manual_) {
    if (path == Path::Planes) {
      context_ = desktop::gl::CreateHeadlessContext();
      renderer_ = std::make_unique<desktop::gl::GlRenderer>(engine_, desktop::gl::RendererSettings{64, 32, 0.064f, 1});
      renderer_->SetUploadContext(context_->CreateShared());  // as a headless run has it
      device_ = engine_.services().Provide<vorn::TextureDevice>(*renderer_);
    }
    vorn::Scene& scene = engine_.NewScene("bench");
    vorn::Node& camera = scene.CreateNode("Main Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<vorn::Camera>().SetClearFlags(vorn::CameraClearFlags::Skybox);
    texture_ = &engine_.CreateAsset<vorn::RenderTexture>(4096, 2048);
    texture_->Create();
    vorn::Material& sky = engine_.CreateAsset<vorn::Material>(vorn::Shader::Find(engine_, "Skybox/Panoramic"), "sky");
    sky.SetTexture("_MainTex", texture_);
    scene.skybox = &sky;
    player_ = &scene.CreateNode("Movie").AddComponent<vorn::VideoPlayer>();
    player_->playOnAwake = false;
    player_->audioOutputMode = vorn::VideoAudioOutputMode::None;
    player_->targetTexture = texture_;
  }
  ~Rig() { player_->Stop(); }

  vorn::Engine& engine() { return engine_; }
  // The CPU device serves the player from now on, while the renderer still draws.
  void WithoutPlanes() { device_.Withdraw(); }
  vorn::VideoPlayer& player() { return *player_; }
  void Step(double seconds) {
    manual_.Advance(seconds);
    engine_.Step();
  }

 private:
  vorn::ManualClock manual_;
  vorn::SteadyClock steady_;
  const vorn::Clock* clock_;
  std::unique_ptr<desktop::gl::GlContext> context_;  // before the engine: it outlives the renderer
  vorn::Engine engine_{clock_ ? clock_ : &steady_, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  std::unique_ptr<desktop::gl::GlRenderer> renderer_;
  vorn::ServiceRegistration device_;
  vorn::RenderTexture* texture_ = nullptr;
  vorn::VideoPlayer* player_ = nullptr;
};

struct PlayerRun {
  double fps = 0;
  double allocationsPerPicture = 0;
  double playMs = 0;
};

// Plays the movie once to its end, showing every picture; frames per second of wall time from
// the moment Play returns (ffmpeg's figure, too, leaves out opening the file; Play wakes the
// decode thread only as it returns) to the last picture.
PlayerRun PlayerFps(const std::string& movie, int threads, Path path) {
  Rig rig(path, false);
  vorn::VideoPlayer& player = rig.player();
  player.url = movie;
  player.decoderThreads = threads;
  player.skipOnDrop = false;  // the clock waits for the decoder: every picture is decoded and shown
  bool ended = false;
  std::string error;
  std::chrono::steady_clock::time_point start;
  double playMs = 0;
  player.prepareCompleted.Subscribe([&](vorn::VideoPlayer& p) {
    const auto called = std::chrono::steady_clock::now();
    p.Play();
    start = std::chrono::steady_clock::now();
    playMs = std::chrono::duration<double, std::milli>(start - called).count();
  });
  player.loopPointReached.Subscribe([&](vorn::VideoPlayer&) { ended = true; });
  player.errorReceived.Subscribe([&](vorn::VideoPlayer&, const std::string& m) { error = m; });
  constexpr std::int64_t kWarmUp = 10;
  std::int64_t shown = 0;
  std::int64_t last = -1;
  std::uint64_t allocationsAfterWarmUp = 0;
  player.Prepare();
  while (!ended && error.empty()) {
    rig.Step(1.0 / 30);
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
  return {static_cast<double>(shown) / seconds, shown > kWarmUp ? allocations / static_cast<double>(shown - kWarmUp) : 0,
          playMs};
}

// The main thread's clocks: wall time, its own CPU time and how often it has blocked.
struct MainThread {
  double wallMs;
  double cpuMs;
  long waits;
  static MainThread Now() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6, usage.ru_nvcsw};
  }
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

void PlayerBesideFfmpeg(benchmark::State& state, const Sample& sample, int threads) {
  if (!std::filesystem::exists(sample.path)) {
    state.SkipWithError("benchmark media missing: run scripts/make-bench-media");
    return;
  }
  std::vector<double> ffmpeg, planes, rgba, planesRatio, rgbaRatio, planesAllocations, rgbaAllocations, planesPlay,
      rgbaPlay;
  bool planesFirst = true;
  for (auto _ : state) {
    ffmpeg.push_back(bench::FfmpegDecodeFps(fmt::format("-threads {} -i '{}' -an", threads, sample.path)));
    // The two paths take turns at running right after ffmpeg, so neither has the better moment.
    const PlayerRun first = PlayerFps(sample.path, threads, planesFirst ? Path::Planes : Path::Rgba);
    const PlayerRun second = PlayerFps(sample.path, threads, planesFirst ? Path::Rgba : Path::Planes);
    const PlayerRun& onGpu = planesFirst ? first : second;
    const PlayerRun& onCpu = planesFirst ? second : first;
    planesFirst = !planesFirst;
    planes.push_back(onGpu.fps);
    rgba.push_back(onCpu.fps);
    planesRatio.push_back(onGpu.fps / ffmpeg.back());
    rgbaRatio.push_back(onCpu.fps / ffmpeg.back());
    planesAllocations.push_back(onGpu.allocationsPerPicture);
    rgbaAllocations.push_back(onCpu.allocationsPerPicture);
    planesPlay.push_back(onGpu.playMs);
    rgbaPlay.push_back(onCpu.playMs);
  }
  state.counters["ffmpeg_fps"] = bench::Median(ffmpeg);
  state.counters["planes_fps"] = bench::Median(planes);
  state.counters["planes_ratio"] = bench::Median(planesRatio);
  state.counters["planes_allocs/picture"] = bench::Median(planesAllocations);
  state.counters["planes_play_ms"] = bench::Median(planesPlay);
  state.counters["rgba_fps"] = bench::Median(rgba);
  state.counters["rgba_ratio"] = bench::Median(rgbaRatio);
  state.counters["rgba_allocs/picture"] = bench::Median(rgbaAllocations);
  state.counters["rgba_play_ms"] = bench::Median(rgbaPlay);
}

void Upload4k30(benchmark::State& state, Path path) {
  const Sample& film = kSamples[0];
  if (!std::filesystem::exists(film.path)) {
    state.SkipWithError("benchmark media missing: run scripts/make-bench-media");
    return;
  }
  std::vector<double> pictureCpu, pictureWall, otherWall;
  int waited = 0;
  for (auto _ : state) {
    // For the RGBA path the renderer draws, but the CPU device serves the player, as without
    // the planes.
    Rig rig(Path::Planes, true);
    if (path == Path::Rgba) rig.WithoutPlanes();
    vorn::VideoPlayer& player = rig.player();
    player.url = film.path;
    bool ended = false;
    std::string error;
    player.loopPointReached.Subscribe([&](vorn::VideoPlayer&) { ended = true; });
    player.errorReceived.Subscribe([&](vorn::VideoPlayer&, const std::string& m) { error = m; });
    player.Play();
    const auto period = std::chrono::duration<double>(1.0 / 75);
    auto next = std::chrono::steady_clock::now();
    std::int64_t last = -1;
    while (!ended && error.empty()) {
      std::this_thread::sleep_until(next);
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
      const MainThread before = MainThread::Now();
      rig.engine().Step();
      const MainThread after = MainThread::Now();
      if (player.frame() == last) {
        otherWall.push_back(after.wallMs - before.wallMs);
      } else if (last >= 0) {  // the first picture comes with the renderer's set-up
        pictureCpu.push_back(after.cpuMs - before.cpuMs);
        pictureWall.push_back(after.wallMs - before.wallMs);
        waited += after.waits > before.waits;
      }
      last = player.frame();
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["pictures"] = static_cast<double>(pictureCpu.size());
  state.counters["picture_cpu_p50_ms"] = Percentile(pictureCpu, 0.5);
  state.counters["picture_cpu_p99_ms"] = Percentile(pictureCpu, 0.99);
  state.counters["picture_cpu_max_ms"] = Percentile(pictureCpu, 1.0);
  state.counters["picture_wall_p50_ms"] = Percentile(pictureWall, 0.5);
  state.counters["picture_wall_p99_ms"] = Percentile(pictureWall, 0.99);
  state.counters["picture_wall_max_ms"] = Percentile(pictureWall, 1.0);
  state.counters["picture_frames_waiting"] = waited;
  state.counters["other_wall_p50_ms"] = Percentile(otherWall, 0.5);
  state.counters["other_wall_max_ms"] = Percentile(otherWall, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  // Each thread count with both movies, next to each other.
  for (const int threads : {1, 2, 4})
    for (const Sample& sample : kSamples)
      benchmark::RegisterBenchmark(fmt::format("PlayerBesideFfmpeg/{}/threads:{}", sample.name, threads).c_str(),
                                   [&sample, threads](benchmark::State& state) { PlayerBesideFfmpeg(state, sample, threads); })
          // The short test pattern takes more turns: a second each, where the film takes ten.
          ->Iterations(&sample == &kSamples[0] ? 3 : 9)
          ->Unit(benchmark::kMillisecond);
  for (const auto& [name, path] : {std::pair{"planes", Path::Planes}, std::pair{"rgba", Path::Rgba}})
    benchmark::RegisterBenchmark(fmt::format("Upload4k30/{}", name).c_str(),
                                 [path](benchmark::State& state) { Upload4k30(state, path); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
