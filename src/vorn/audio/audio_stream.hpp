#pragma once
// Sound produced on one thread (a video decoder) and played on another (the output's mixer):
// a ring of interleaved float frames in the output's own rate and channel count.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vorn {

class AudioStream {
 public:
  AudioStream(std::string name, int sampleRate, int channels, size_t capacityFrames);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

  // Producer: appends the whole frames that fit and returns how many were taken.
  size_t Write(std::span<const float> interleaved);
  size_t freeFrames() const;
  size_t queuedFrames() const;

  // Controls (main thread). A stream that is not playing keeps its queue and is not mixed.
  void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
  float gain() const { return gain_.load(std::memory_order_relaxed); }
  void SetPlaying(bool playing) { playing_.store(playing, std::memory_order_relaxed); }
  bool playing() const { return playing_.load(std::memory_order_relaxed); }
  void Clear();
  // The producer is gone; the mixer forgets the stream.
  void Close() { closed_.store(true, std::memory_order_relaxed); }
  bool closed() const { return closed_.load(std::memory_order_relaxed); }

  // Consumer (the mixer): adds up to out.size() / channels frames × gain into `out`.
  void MixInto(std::span<float> out);

  // What has been mixed so far: frames taken from the queue, and the loudest sample after gain.
  std::uint64_t framesPlayed() const { return framesPlayed_.load(std::memory_order_relaxed); }
  float peak() const { return peak_.load(std::memory_order_relaxed); }

 private:
  const std::string name_;
  const int sampleRate_;
  const int channels_;
  std::atomic<float> gain_{1.0f};
  std::atomic<bool> playing_{false};
  std::atomic<bool> closed_{false};
  std::atomic<std::uint64_t> framesPlayed_{0};
  std::atomic<float> peak_{0.0f};
  // Guards the ring between the producer's thread and the output's callback thread.
  mutable std::mutex mutex_;
  std::vector<float> ring_;
  size_t readFrame_ = 0;
  size_t queued_ = 0;
};

}  // namespace vorn
