#pragma once
// The second stage of a player's decoding: converts decoded pictures to RGBA on a thread of
// its own and puts them in the picture queue, so that a picture costs the longer of decoding
// and converting instead of both one after the other. One picture may wait while another is
// converted; a third waits in the decode thread's Submit. A picture of the target's size in a
// layout the texture device takes as planes, while the queue has buffers the device lent, is
// copied into one of them as it is instead (yuv_planes.hpp).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "vorn/video/rgba_converter.hpp"
#include "vorn/video/video_frame_queue.hpp"

struct AVFrame;

namespace vorn {

class ConversionThread {
 public:
  struct Picture {
    std::int64_t index = 0;
    double time = 0;
    int loop = 0;
    int width = 0;  // target size; 0 x 0 queues the picture without pixels
    int height = 0;
  };
  // What the pictures will most likely be, so that the conversion is set up and the queue's
  // buffers are mapped while the first picture decodes; a 0 x 0 target sets up nothing.
  struct Expected {
    PictureFormat source;
    int width = 0;
    int height = 0;
  };
  using FailureHandler = std::function<void(const std::string&)>;

  // `failed` is called on the conversion thread with a readable message naming `url`; the
  // thread then ends.
  ConversionThread(VideoFrameQueue& queue, std::string url, FailureHandler failed, const Expected& expected);
  ~ConversionThread();  // Stop, then join
  ConversionThread(const ConversionThread&) = delete;
  ConversionThread& operator=(const ConversionThread&) = delete;

  // Takes over `frame`'s buffers (leaving it empty), waiting while a picture is already
  // waiting. False once stopped or failed.
  bool Submit(AVFrame* frame, const Picture& picture);
  // Waits until every submitted picture is in the queue; false once stopped or failed.
  bool Finish();
  // Returns at once; a conversion under way ends first. Any thread.
  void Stop();

 private:
  void Run(const Expected& expected);
  void GetReady(const Expected& expected);
  bool Convert(const AVFrame& frame, const Picture& picture);
  // False when the picture must go the RGBA way.
  bool CopyAsPlanes(const AVFrame& frame, const Picture& picture, VideoFrame& slot);

  VideoFrameQueue& queue_;
  const std::string url_;
  const FailureHandler failed_;
  RgbaConverter converter_;
  PictureFormat planesFormat_;  // what `planes_` was made for
  std::optional<PicturePlanes> planes_;

  // Guards the waiting picture and the flags between the decode and the conversion thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  AVFrame* waiting_;        // holds a picture while `hasWaiting_`
  Picture waitingPicture_;
  bool hasWaiting_ = false;
  bool busy_ = false;       // the conversion thread holds a picture
  bool over_ = false;       // stopped or failed: nothing more is taken

  AVFrame* working_;        // conversion thread only
  std::thread thread_;      // last: starts once everything above exists
};

}  // namespace vorn
