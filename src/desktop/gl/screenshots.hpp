#pragma once
// Pictures of a run: when to take them and where they go. Times are seconds of run time (the
// engine's unscaled time at the start of the frame); "every S" means S, 2S, 3S, ... and each
// "at T" once, on the first frame that starts at or after T. Several times falling into one
// frame give one picture.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/gl/render_target.hpp"

namespace desktop::gl {

class ScreenshotSchedule {
 public:
  // `every` <= 0: no periodic pictures. Negative `at` times are taken on the first frame.
  ScreenshotSchedule(double every, std::vector<double> at);
  bool empty() const { return every_ <= 0 && at_.empty(); }
  // True when a picture is due at `now`.
  bool DueAt(double now) const;
  // DueAt, and the due times up to `now` are then used up.
  bool Take(double now);

 private:
  double every_;
  double nextEvery_;
  std::vector<double> at_;  // sorted, not yet taken
};

// Writes frames (both eyes side by side) as "frame_SSSSS.mmm.png" (run seconds, millisecond
// precision). The pixels are read on the calling (OpenGL) thread; the PNG is encoded and
// written on a thread of its own, because a headset-size picture takes longer to encode than
// many frames last, and a real-time run must keep its rate.
class ScreenshotWriter {
 public:
  ScreenshotWriter();
  // Writes every picture still queued first.
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Reads `frame` now and queues it for `folder`, which is created first; returns the file it
  // will be. Waits while a few pictures are still queued, so memory stays bounded and none is
  // dropped. Throws std::runtime_error when the folder cannot be made.
  std::filesystem::path Write(const RenderTarget& frame, const std::filesystem::path& folder, double seconds);
  // Returns once every queued picture is written.
  void Flush();
  // What went wrong since the last call, one text per picture ("PNG FILE: reason").
  std::vector<std::string> TakeFailures();

 private:
  struct Job {
    std::filesystem::path file;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // bottom row first, as OpenGL reads them
  };
  void Work();

  // Guards everything below it; the writer thread and the caller meet only here.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  bool writing_ = false;  // the thread holds a job taken from the queue
  bool stopping_ = false;
  std::vector<std::string> failures_;
  std::vector<std::uint8_t> spare_;  // a written picture's buffer, for the next one
  std::thread thread_;
};

}  // namespace desktop::gl
