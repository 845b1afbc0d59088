/*
 * Keeps a ring in which count_ ready pictures start at head_ and the slot after them is the
 * writer's. The mutex covers only this bookkeeping, so pictures are written and read unlocked:
 * BeginWrite's slot stays hidden from the consumer until EndWrite counts it, and a peeked one
 * stays out of the writer's reach until Pop or Clear.
 */
#include "vorn/video/video_frame_queue.hpp"

#include <chrono>

namespace vorn {

VideoFrame* VideoFrameQueue::BeginWrite() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return closed_ || count_ < slots_.size(); });
  if (closed_) return nullptr;
  const size_t n = slots_.size();
  // With 3 slots, head_ 1 and count_ 1, this is slot 2, which swaps pixels with slot 0, freed
  // last. With count_ 2 it is slot 0 itself, so no swap is needed.
  VideoFrame& slot = slots_[(head_ + count_) % n];
  // The slot freed last holds the buffer most likely mapped and in cache: taking it first
  // keeps a consumer that keeps up at two buffers (its texture's and this one) instead of
  // one per slot, each a fresh 32 MB at 4K.
  if (count_ + 1 < n) slot.pixels.swap(slots_[(head_ + n - 1) % n].pixels);
  return &slot;
}

void VideoFrameQueue::EndWrite() {
  {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  written_.notify_all();
}

void VideoFrameQueue::EndPictures() {
  {
    std::lock_guard lock(mutex_);
    picturesEnded_ = true;
  }
  written_.notify_all();
}

void VideoFrameQueue::ResumePictures() {
  std::lock_guard lock(mutex_);
  picturesEnded_ = false;
}

void VideoFrameQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  freed_.notify_all();
  written_.notify_all();
}

VideoFrame* VideoFrameQueue::Peek(size_t i) {
  std::lock_guard lock(mutex_);
  return i < count_ ? &slots_[(head_ + i) % slots_.size()] : nullptr;
}

VideoFrame* VideoFrameQueue::WaitFor(size_t i, double patience) {
  std::unique_lock lock(mutex_);
  // A full queue ends the wait because the producer cannot add a picture until the caller pops
  // one.
  written_.wait_for(lock, std::chrono::duration<double>(patience),
                    [&] { return i < count_ || count_ == slots_.size() || picturesEnded_ || closed_; });
  return i < count_ ? &slots_[(head_ + i) % slots_.size()] : nullptr;
}

size_t VideoFrameQueue::ready() {
  std::lock_guard lock(mutex_);
  return count_;
}

void VideoFrameQueue::Pop() {
  {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return;
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  freed_.notify_one();
}

void VideoFrameQueue::Clear() {
  {
    std::lock_guard lock(mutex_);
    // Moving head_ past the ready pictures, not to 0, leaves a write in progress valid: with 3
    // slots, head_ 2 and count_ 2, the writer holds slot 1 and head_ becomes 1.
    head_ = (head_ + count_) % slots_.size();
    count_ = 0;
  }
  freed_.notify_one();
}

void VideoFrameQueue::GivePlaneBuffer(std::shared_ptr<PlaneBuffer> buffer) {
  std::lock_guard lock(mutex_);
  spareBuffers_.push_back(std::move(buffer));
  ++lentBuffers_;
}

bool VideoFrameQueue::hasPlaneBuffers() {
  std::lock_guard lock(mutex_);
  return lentBuffers_ > 0;
}

std::shared_ptr<PlaneBuffer> VideoFrameQueue::PlaneBufferFor(VideoFrame& slot, size_t bytes) {
  std::lock_guard lock(mutex_);
  if (slot.planeBuffer && slot.planeBuffer->capacity() >= bytes) return slot.planeBuffer;
  for (auto& spare : spareBuffers_) {
    if (spare->capacity() < bytes) continue;
    // A buffer too small for these pictures goes back among the spares.
    spare.swap(slot.planeBuffer);
    // The slot had no buffer to give back, so the last spare fills the gap; a null left here would
    // be dereferenced by the next search.
    if (!spare) {
      spare = std::move(spareBuffers_.back());
      spareBuffers_.pop_back();
    }
    return slot.planeBuffer;
  }
  return nullptr;
}

void VideoFrameQueue::TakePlaneBuffers(std::vector<std::shared_ptr<PlaneBuffer>>& buffers) {
  std::lock_guard lock(mutex_);
  for (auto& spare : spareBuffers_) buffers.push_back(std::move(spare));
  spareBuffers_.clear();
  lentBuffers_ = 0;
  for (VideoFrame& slot : slots_)
    if (slot.planeBuffer) buffers.push_back(std::move(slot.planeBuffer));
}

}  // namespace vorn
