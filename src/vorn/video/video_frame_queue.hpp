#pragma once
// The bounded hand-off of decoded pictures from a player's conversion thread to the main
// thread. Slots and their pixel buffers are reused, so steady playback allocates nothing. The
// producer fills the slot after the last ready one; the consumer owns the ready ones until it
// pops them (it may swap a ready slot's pixels for a buffer of the same size, which the
// producer fills next); the lock only moves the counts and swaps free slots' buffers.
//
// Pictures a texture device takes as planes go into buffers it lent (plane_buffer.hpp): the
// consumer gives the queue some, a slot keeps the one it was written into, and showing a
// picture swaps the slot's buffer for a fresh one from the device.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vorn/render/picture_planes.hpp"
#include "vorn/render/pixel_buffer.hpp"
#include "vorn/render/plane_buffer.hpp"

namespace vorn {

struct VideoFrame {
  std::int64_t index = 0;     // frame number in the movie
  double time = 0;            // seconds from the movie's start
  int loop = 0;               // how many times the movie had wrapped when it was decoded
  int width = 0;              // size of the picture; 0 when it was not converted
  int height = 0;
  PixelBuffer pixels;         // RGBA, rows from the top, unless `inPlanes`
  bool inPlanes = false;      // the picture is in `planeBuffer`, laid out as `planes`
  PicturePlanes planes;
  std::shared_ptr<PlaneBuffer> planeBuffer;
};

class VideoFrameQueue {
 public:
  explicit VideoFrameQueue(size_t capacity) : slots_(capacity) { spareBuffers_.reserve(capacity); }
  size_t capacity() const { return slots_.size(); }

  // Producer: the next free slot, waiting for one; null once Close was called. It holds the
  // pixel buffer freed last.
  VideoFrame* BeginWrite();
  void EndWrite();
  // No picture comes until ResumePictures (the end of a movie that does not loop, a failure):
  // a consumer waiting for one stops waiting. Either side may resume.
  void EndPictures();
  void ResumePictures();
  // Wakes a waiting producer for good.
  void Close();

  // Consumer: the oldest ready frame (or the i-th after it) or null; Pop hands its slot back.
  VideoFrame* Front() { return Peek(0); }
  VideoFrame* Peek(size_t i);
  // Peek(i), waiting for the producer while it can still deliver that frame; null once it
  // cannot (no more pictures, a full queue, closed) or after `patience` seconds.
  VideoFrame* WaitFor(size_t i, double patience);
  size_t ready();  // how many frames are ready
  void Pop();
  // Drops every ready frame.
  void Clear();

  // Consumer: a lent buffer for the producer to write planes into.
  void GivePlaneBuffer(std::shared_ptr<PlaneBuffer> buffer);
  bool hasPlaneBuffers();
  // Producer: a buffer of at least `bytes` for `slot` (the one being written), its own or one
  // given, or null; the slot keeps it.
  std::shared_ptr<PlaneBuffer> PlaneBufferFor(VideoFrame& slot, size_t bytes);
  // Consumer, after Close: every lent buffer, out of the queue.
  void TakePlaneBuffers(std::vector<std::shared_ptr<PlaneBuffer>>& buffers);

 private:
  std::vector<VideoFrame> slots_;
  // Guards the counts (which slots are whose) and the lent buffers not yet in a slot between the
  // conversion thread and the main thread.
  std::mutex mutex_;
  std::vector<std::shared_ptr<PlaneBuffer>> spareBuffers_;
  size_t lentBuffers_ = 0;  // given since the last TakePlaneBuffers
  std::condition_variable freed_;
  std::condition_variable written_;  // a consumer in WaitFor
  size_t head_ = 0;
  size_t count_ = 0;
  bool closed_ = false;
  bool picturesEnded_ = false;
};

}  // namespace vorn
