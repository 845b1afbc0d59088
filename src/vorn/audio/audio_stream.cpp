#include "vorn/audio/audio_stream.hpp"

#include <algorithm>
#include <cmath>

namespace vorn {

AudioStream::AudioStream(std::string name, int sampleRate, int channels, size_t capacityFrames)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels),
      ring_(capacityFrames * static_cast<size_t>(channels)) {}

size_t AudioStream::Write(std::span<const float> interleaved) {
  const size_t ch = static_cast<size_t>(channels_);
  const size_t capacity = ring_.size() / ch;
  std::lock_guard lock(mutex_);
  const size_t frames = std::min(interleaved.size() / ch, capacity - queued_);
  size_t writeFrame = (readFrame_ + queued_) % capacity;
  for (size_t done = 0; done < frames;) {
    const size_t run = std::min(frames - done, capacity - writeFrame);
    std::copy_n(interleaved.data() + done * ch, run * ch, ring_.data() + writeFrame * ch);
    done += run;
    writeFrame = (writeFrame + run) % capacity;
  }
  queued_ += frames;
  return frames;
}

size_t AudioStream::freeFrames() const {
  std::lock_guard lock(mutex_);
  return ring_.size() / static_cast<size_t>(channels_) - queued_;
}

size_t AudioStream::queuedFrames() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

void AudioStream::Clear() {
  std::lock_guard lock(mutex_);
  readFrame_ = 0;
  queued_ = 0;
}

void AudioStream::MixInto(std::span<float> out) {
  if (!playing()) return;
  const size_t ch = static_cast<size_t>(channels_);
  const size_t capacity = ring_.size() / ch;
  const float g = gain();
  float loudest = 0.0f;
  size_t frames;
  {
    std::lock_guard lock(mutex_);
    frames = std::min(out.size() / ch, queued_);
    for (size_t done = 0; done < frames;) {
      const size_t run = std::min(frames - done, capacity - readFrame_);
      const float* from = ring_.data() + readFrame_ * ch;
      float* to = out.data() + done * ch;
      for (size_t i = 0; i < run * ch; ++i) {
        const float s = from[i] * g;
        to[i] += s;
        loudest = std::max(loudest, std::abs(s));
      }
      done += run;
      readFrame_ = (readFrame_ + run) % capacity;
    }
    queued_ -= frames;
  }
  framesPlayed_.fetch_add(frames, std::memory_order_relaxed);
  if (loudest > peak()) peak_.store(loudest, std::memory_order_relaxed);
}

}  // namespace vorn
