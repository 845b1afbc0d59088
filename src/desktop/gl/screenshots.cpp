#include "desktop/gl/screenshots.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "desktop/gl/png_writer.hpp"

namespace desktop::gl {
namespace {

// A little slack, so that "at 5" is met by the frame whose start time reads 4.9999999.
constexpr double kSlack = 1e-6;
// Pictures waiting to be encoded; a headset-size one holds 33 MB.
constexpr std::size_t kMaximumQueued = 3;

}  // namespace

ScreenshotSchedule::ScreenshotSchedule(double every, std::vector<double> at)
    : every_(every), nextEvery_(every), at_(std::move(at)) {
  std::sort(at_.begin(), at_.end());
}

bool ScreenshotSchedule::DueAt(double now) const {
  return (!at_.empty() && at_.front() <= now + kSlack) || (every_ > 0 && nextEvery_ <= now + kSlack);
}

bool ScreenshotSchedule::Take(double now) {
  const bool due = DueAt(now);
  while (!at_.empty() && at_.front() <= now + kSlack) at_.erase(at_.begin());
  if (every_ > 0 && nextEvery_ <= now + kSlack) nextEvery_ = (std::floor((now + kSlack) / every_) + 1) * every_;
  return due;
}

// PNG encoding takes tens of milliseconds a picture: on this thread a picture costs the frame only its read-back.
ScreenshotWriter::ScreenshotWriter() : thread_([this] { Work(); }) {}

ScreenshotWriter::~ScreenshotWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::filesystem::path ScreenshotWriter::Write(const RenderTarget& frame, const std::filesystem::path& folder,
                                              double seconds) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error(fmt::format("screenshot folder {}: {}", folder.string(), error.message()));
  Job job{folder / fmt::format("frame_{:09.3f}.png", std::max(0.0, seconds)), frame.width(), frame.height(), {}};
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kMaximumQueued; });
    job.pixels.swap(spare_);
  }
  frame.ReadBottomUp(job.pixels);
  const std::filesystem::path file = job.file;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  changed_.notify_all();
  return file;
}

void ScreenshotWriter::Flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty() && !writing_; });
}

std::vector<std::string> ScreenshotWriter::TakeFailures() {
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

void ScreenshotWriter::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    std::string failure;
    try {
      WritePng(job.file, job.width, job.height, job.pixels, RowOrder::BottomUp);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    lock.lock();
    writing_ = false;
    if (!failure.empty()) failures_.push_back(std::move(failure));
    spare_ = std::move(job.pixels);
    changed_.notify_all();
  }
}

}  // namespace desktop::gl
