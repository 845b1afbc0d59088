#pragma once
// The figures of a scene's timed frames, as the scene benchmarks report them: the mean frame
// as a share of the 13.3 ms frame, and time and heap allocations apart for the quiet frames
// (no log line, no text changed; the goal there is no allocation at all) and the others.
#include <algorithm>
#include <cstdint>

#include <benchmark/benchmark.h>

namespace bench {

class FrameTally {
 public:
  void Add(double seconds, std::uint64_t allocations, bool quiet, double cpuSeconds = 0) {
    seconds_ += seconds;
    cpuSeconds_ += cpuSeconds;
    ++frames_;
    allocations_ += allocations;
    if (quiet) {
      ++quietFrames_;
      quietSeconds_ += seconds;
      quietAllocations_ += allocations;
      mostInAQuietFrame_ = std::max(mostInAQuietFrame_, allocations);
    }
  }

  // `recordingSeconds`: the relay recorder's share of all the frames; `withCpu` adds the
  // thread's CPU time as a share too.
  void Report(benchmark::State& state, double frameSeconds, double recordingSeconds, bool withCpu = false) const {
    if (frames_ == 0) return;
    const auto frames = static_cast<double>(frames_);
    const auto quietFrames = static_cast<double>(quietFrames_);
    const auto otherFrames = frames - quietFrames;
    state.counters["us recording/frame"] = 1e6 * recordingSeconds / frames;
    state.counters["share of 13.3 ms %"] = 100 * (seconds_ / frames) / frameSeconds;
    if (withCpu) state.counters["cpu share %"] = 100 * (cpuSeconds_ / frames) / frameSeconds;
    state.counters["quiet frames"] = quietFrames;
    state.counters["us/quiet frame"] = quietFrames_ ? 1e6 * quietSeconds_ / quietFrames : 0;
    state.counters["us/other frame"] = otherFrames > 0 ? 1e6 * (seconds_ - quietSeconds_) / otherFrames : 0;
    state.counters["allocs/quiet frame"] = quietFrames_ ? static_cast<double>(quietAllocations_) / quietFrames : 0;
    state.counters["allocs max quiet"] = static_cast<double>(mostInAQuietFrame_);
    state.counters["allocs/other frame"] =
        otherFrames > 0 ? static_cast<double>(allocations_ - quietAllocations_) / otherFrames : 0;
  }

 private:
  double seconds_ = 0, quietSeconds_ = 0, cpuSeconds_ = 0;
  long long frames_ = 0, quietFrames_ = 0;
  std::uint64_t allocations_ = 0, quietAllocations_ = 0, mostInAQuietFrame_ = 0;
};

}  // namespace bench
