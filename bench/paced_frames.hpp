#pragma once
// What the real-time scene benchmarks share around a frame: the wait, untimed, for the frame's
// time on the 75 Hz grid (spinning keeps the core warm, as a headset's busy main thread does;
// sleeping shows a cold one), and whether the frame changed any of the scene's texts.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "vorn/text/text_mesh.hpp"

namespace bench {

constexpr double kFrameSeconds = 1.0 / 75;

class FramePacer {
 public:
  explicit FramePacer(bool busyBetweenFrames) : busy_(busyBetweenFrames) {}
  void Start() { next_ = Clock::now(); }
  void WaitForNextFrame() {
    next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    if (busy_)
      while (Clock::now() < next_) {
      }
    else
      std::this_thread::sleep_until(next_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool busy_;
  Clock::time_point next_;
};

// The texts as a frame found them, to tell afterwards whether it changed one.
class TextWatch {
 public:
  void Watch(std::vector<const vorn::TextMesh*> texts) { texts_ = std::move(texts); }
  void Before() {
    before_.clear();
    for (const auto* text : texts_) before_.push_back(text->text());
  }
  bool Unchanged() const {
    for (std::size_t i = 0; i < texts_.size(); ++i)
      if (texts_[i]->text() != before_[i]) return false;
    return true;
  }

 private:
  std::vector<const vorn::TextMesh*> texts_;
  std::vector<std::string> before_;
};

}  // namespace bench
