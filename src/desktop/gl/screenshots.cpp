#include "desktop/gl/screenshots.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "desktop/gl/png_writer.hpp"

namespace desktop::gl {

ScreenshotSchedule::ScreenshotSchedule(double every, std::vector<double> at)
    : every_(every), nextEvery_(every), at_(std::move(at)) {
  std::sort(at_.begin(), at_.end());
}

bool ScreenshotSchedule::Due(double now) {
  bool due = false;
  // A little slack, so that "at 5" is met by the frame whose start time reads 4.9999999.
  constexpr double kSlack = 1e-6;
  while (!at_.empty() && at_.front() <= now + kSlack) {
    at_.erase(at_.begin());
    due = true;
  }
  if (every_ > 0 && nextEvery_ <= now + kSlack) {
    due = true;
    nextEvery_ = (std::floor((now + kSlack) / every_) + 1) * every_;
  }
  return due;
}

std::filesystem::path WriteScreenshot(const RenderTarget& frame, const std::filesystem::path& folder, double seconds,
                                      std::vector<std::uint8_t>& scratch) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error(fmt::format("screenshot folder {}: {}", folder.string(), error.message()));
  frame.ReadTopDown(scratch);
  const auto file = folder / fmt::format("frame_{:09.3f}.png", std::max(0.0, seconds));
  WritePng(file, frame.width(), frame.height(), scratch);
  return file;
}

}  // namespace desktop::gl
