#include "vorn/video/video_frame_queue.hpp"

namespace vorn {

VideoFrame* VideoFrameQueue::BeginWrite() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return closed_ || count_ < slots_.size(); });
  if (closed_) return nullptr;
  return &slots_[(head_ + count_) % slots_.size()];
}

void VideoFrameQueue::EndWrite() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void VideoFrameQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  freed_.notify_all();
}

VideoFrame* VideoFrameQueue::Peek(size_t i) {
  std::lock_guard lock(mutex_);
  return i < count_ ? &slots_[(head_ + i) % slots_.size()] : nullptr;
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
    head_ = (head_ + count_) % slots_.size();
    count_ = 0;
  }
  freed_.notify_one();
}

}  // namespace vorn
