#include "vorn/video/conversion_thread.hpp"

extern "C" {
#include <libavutil/frame.h>
}

#include <fmt/format.h>

#include "vorn/video/av_error.hpp"
#include "vorn/video/yuv_planes.hpp"

namespace vorn {
namespace {

// Threads sharing each picture's conversion, the conversion thread among them, whatever the
// codec's thread count: at 4096 x 2048 one thread alone converts more slowly than a few codec
// threads decode. The work is bound by memory traffic, which four threads move about as fast
// as a thread per core does.
constexpr int kSliceThreads = 4;

}  // namespace

ConversionThread::ConversionThread(VideoFrameQueue& queue, std::string url, FailureHandler failed,
                                   const Expected& expected)
    : queue_(queue),
      url_(std::move(url)),
      failed_(std::move(failed)),
      converter_(kSliceThreads),
      waiting_(av_frame_alloc()),
      working_(av_frame_alloc()),
      thread_([this, expected] { Run(expected); }) {}  // converting beside decoding, not after it

ConversionThread::~ConversionThread() {
  Stop();
  thread_.join();
  av_frame_free(&waiting_);
  av_frame_free(&working_);
}

void ConversionThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    over_ = true;
  }
  changed_.notify_all();
}

bool ConversionThread::Submit(AVFrame* frame, const Picture& picture) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !hasWaiting_ || over_; });
  if (over_) return false;
  av_frame_move_ref(waiting_, frame);
  waitingPicture_ = picture;
  hasWaiting_ = true;
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool ConversionThread::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (!hasWaiting_ && !busy_) || over_; });
  return !over_;
}

void ConversionThread::GetReady(const Expected& expected) {
  if (expected.width <= 0 || expected.height <= 0 || queue_.hasPlaneBuffers()) return;
  // A failure here is reported with the first picture, which tries again.
  converter_.Prepare(expected.source, expected.width, expected.height);
}

void ConversionThread::Run(const Expected& expected) {
  GetReady(expected);
  for (;;) {
    Picture picture;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      changed_.notify_all();
      changed_.wait(lock, [&] { return hasWaiting_ || over_; });
      if (over_) break;
      av_frame_move_ref(working_, waiting_);
      picture = waitingPicture_;
      hasWaiting_ = false;
      busy_ = true;
    }
    changed_.notify_all();  // room for the next picture while this one converts
    const bool converted = Convert(*working_, picture);
    av_frame_unref(working_);
    if (!converted) {
      Stop();
      break;
    }
  }
  av_frame_unref(waiting_);  // the decode thread may free the codec once this returns
}

bool ConversionThread::Convert(const AVFrame& frame, const Picture& picture) {
  VideoFrame* slot = queue_.BeginWrite();
  if (!slot) return false;  // the queue was closed: the player is gone
  slot->index = picture.index;
  slot->time = picture.time;
  slot->loop = picture.loop;
  slot->width = slot->height = 0;
  slot->inPlanes = false;
  if (CopyAsPlanes(frame, picture, *slot)) {
    queue_.EndWrite();
    return true;
  }
  if (picture.width > 0 && picture.height > 0) {
    if (!converter_.Prepare(PictureFormat::Of(frame), picture.width, picture.height)) {
      failed_(fmt::format("Cannot convert the pictures of {} to {}x{} RGBA", url_, picture.width, picture.height));
      return false;
    }
    const int result = converter_.Convert(frame, slot->pixels);
    if (result < 0) {
      failed_(fmt::format("Cannot convert a picture of {}: {}", url_, AvError(result)));
      return false;
    }
    slot->width = picture.width;
    slot->height = picture.height;
  }
  queue_.EndWrite();
  return true;
}

bool ConversionThread::CopyAsPlanes(const AVFrame& frame, const Picture& picture, VideoFrame& slot) {
  if (picture.width != frame.width || picture.height != frame.height || picture.width <= 0) return false;
  const PictureFormat format = PictureFormat::Of(frame);
  if (!(format == planesFormat_)) {
    planes_ = PlanesFor(format);
    planesFormat_ = format;
  }
  if (!planes_) return false;
  const std::shared_ptr<PlaneBuffer> buffer = queue_.PlaneBufferFor(slot, planes_->bytes());
  std::uint8_t* out = buffer ? buffer->BeginWrite() : nullptr;
  if (!out) return false;  // none lent, or the device took them back
  CopyPlanes(frame, *planes_, out);
  buffer->EndWrite();
  slot.inPlanes = true;
  slot.planes = *planes_;
  slot.width = picture.width;
  slot.height = picture.height;
  return true;
}

}  // namespace vorn
