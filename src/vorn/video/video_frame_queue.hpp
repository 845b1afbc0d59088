#pragma once
// The bounded hand-off of decoded pictures from a player's conversion thread to the main
// thread. Slots and their pixel buffers are reused, so steady playback allocates nothing. The
// producer fills the slot after the last ready one; the consumer owns the ready ones until it
// pops them (it may swap a ready slot's pixels for a buffer of the same size, which the
// producer fills next); the lock only moves the counts and swaps free slots' buffers.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vorn/render/pixel_buffer.hpp"

namespace vorn {

struct VideoFrame {
  std::int64_t index = 0;     // frame number in the movie
  double time = 0;            // seconds from the movie's start
  int loop = 0;               // how many times the movie had wrapped when it was decoded
  int width = 0;              // size of `pixels` (RGBA, rows from the top); 0 when not converted
  int height = 0;
  PixelBuffer pixels;
};

class VideoFrameQueue {
 public:
  explicit VideoFrameQueue(size_t capacity) : slots_(capacity) {}

  // Producer: the next free slot, waiting for one; null once Close was called. It holds the
  // pixel buffer freed last.
  VideoFrame* BeginWrite();
  void EndWrite();
  // Wakes a waiting producer for good.
  void Close();

  // Consumer: the oldest ready frame (or the i-th after it) or null; Pop hands its slot back.
  VideoFrame* Front() { return Peek(0); }
  VideoFrame* Peek(size_t i);
  size_t ready();  // how many frames are ready
  void Pop();
  // Drops every ready frame.
  void Clear();

 private:
  std::vector<VideoFrame> slots_;
  // Guards the counts (which slots are whose) between the conversion thread and the main thread.
  std::mutex mutex_;
  std::condition_variable freed_;
  size_t head_ = 0;
  size_t count_ = 0;
  bool closed_ = false;
};

}  // namespace vorn
