// Start-up of the `vantrel` program, from the process start (the fork) to the moment a run shows
// what it is for, as a person in the headset waits for it:
//
// StartUp/training_first_movie_frame: `vantrel run training` in real time, headless, with the
// sample 360 movie it installs in its data directory, until the host is told the movie's first
// frame is there ("movieFirstFrame" in the events file). The goal is 1 s at the most.
// StartUp/world_first_frame: `vantrel run world` in real time until the world writes its start-up
// state report ("phase=start" in its diagnostics log), which it does just before its first frame.
//
// Each iteration starts the program afresh on the same data directory (the first run, not timed,
// installs the sample movie and warms the file cache, as on a headset that ran it before) and
// watches the file every half millisecond. Counters: median, fastest and slowest in ms.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ffmpeg_decode.hpp"

namespace {

const std::string kProgram = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel";

struct Case {
  const char* name;
  const char* scene;
  const char* file;    // in the data directory
  const char* marker;  // what the file says once the run got there
};
constexpr Case kCases[] = {
    {"training_first_movie_frame", "training", "events.jsonl", "\"movieFirstFrame\""},
    {"world_first_frame", "world", "sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log", "phase=start"},
};

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Milliseconds from the fork to `marker` appearing in `file` after what it held before; -1 when
// it did not within 20 s or the program ended first.
double TimeToMarker(const Case& c, const std::filesystem::path& data) {
  const std::filesystem::path file = data / c.file;
  const size_t before = Read(file).size();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(kProgram.c_str(), kProgram.c_str(), "run", c.scene, "--real-time", "--seconds", "20", "--no-progress",
          "--data-dir", data.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double ms = -1;
  const auto deadline = start + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Read(file).find(c.marker, before) != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ms;
}

void StartUp(benchmark::State& state, const Case& c) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / fmt::format("vantrel-startup-{}-{}", c.scene, getpid());
  std::filesystem::remove_all(data);
  if (TimeToMarker(c, data) < 0) {
    state.SkipWithError(fmt::format("{} never got to {} in {}", kProgram, c.marker, c.file).c_str());
    std::filesystem::remove_all(data);
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const double ms = TimeToMarker(c, data);
    if (ms < 0) {
      state.SkipWithError(fmt::format("a run did not get to {}", c.marker).c_str());
      break;
    }
    times.push_back(ms);
  }
  std::filesystem::remove_all(data);
  if (times.empty()) return;
  state.counters["median_ms"] = bench::Median(times);
  state.counters["fastest_ms"] = *std::min_element(times.begin(), times.end());
  state.counters["slowest_ms"] = *std::max_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark(fmt::format("StartUp/{}", c.name).c_str(), [&c](benchmark::State& state) { StartUp(state, c); })
        ->Iterations(7)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
