#pragma once
// Pictures of a run: when to take them and where they go. Times are seconds of run time (the
// engine's unscaled time at the start of the frame); "every S" means S, 2S, 3S, ... and each
// "at T" once, on the first frame that starts at or after T. Several times falling into one
// frame give one picture.
#include <filesystem>
#include <vector>

#include "desktop/gl/render_target.hpp"

namespace desktop::gl {

class ScreenshotSchedule {
 public:
  // `every` <= 0: no periodic pictures. Negative `at` times are taken on the first frame.
  ScreenshotSchedule(double every, std::vector<double> at);
  bool empty() const { return every_ <= 0 && at_.empty(); }
  // True when a picture is due at `now`; the due times up to `now` are then used up.
  bool Due(double now);

 private:
  double every_;
  double nextEvery_;
  std::vector<double> at_;  // sorted, not yet taken
};

// Writes a frame (both eyes side by side) as "frame_SSSSS.mmm.png" (run seconds, millisecond
// precision) into `folder`, creating it first. Returns the file; throws std::runtime_error
// when it cannot be written.
std::filesystem::path WriteScreenshot(const RenderTarget& frame, const std::filesystem::path& folder, double seconds,
                                      std::vector<std::uint8_t>& scratch);

}  // namespace desktop::gl
