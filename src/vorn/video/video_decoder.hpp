#pragma once
// The decoding half of the video player: opens a URL and decodes it on a thread of its own
// into a bounded queue of pictures at the size the player asks for (RGBA, or as their planes
// into buffers the player puts in the queue), and its sound into audio streams. The FFmpeg backend is the one implementation; a device would bring its own
// behind CreateVideoDecoder.
//
// Threads: the player's (the main thread), and per player a decode thread, which reads and
// decodes, and a conversion thread, which converts the decoded pictures while the next ones
// decode (otherwise converting a 4K picture adds to every picture's decoding time); FFmpeg's
// codec workers and conversion slices run inside their calls and are waited for there. Locks:
// the picture queue's (which slots belong to which side), the conversion thread's (the one
// picture handed over) and the decoder's (the listener, so nothing is reported after Shutdown,
// and the start and loop hand-shakes). Stop, end and the output size cross as atomics.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn/audio/audio_stream.hpp"
#include "vorn/render/picture_planes.hpp"
#include "vorn/video/video_frame_queue.hpp"

namespace vorn {

struct VideoInfo {
  int width = 0;  // 0 x 0 for a file without pictures
  int height = 0;
  double length = 0;       // seconds
  double frameRate = 0;    // frames per second; 0 without pictures
  std::int64_t frameCount = 0;
  int audioTrackCount = 0;
  // How the pictures can be handed on as planes, for a texture device that takes them; nullopt
  // when they come in another layout (or there are none).
  std::optional<PicturePlanes> planes;
};

struct VideoDecoderOptions {
  int threads = 0;               // decoding threads inside the codec; 0 lets the codec choose
  size_t queuedFrames = 3;       // pictures the decoder may run ahead
};

class VideoDecoder {
 public:
  // Called on the decode thread, never after Shutdown has returned.
  struct Listener {
    std::function<void(const VideoInfo&)> prepared;
    std::function<void(const std::string&)> failed;
  };

  virtual ~VideoDecoder() = default;

  // Starts the thread: open, report `prepared` (or `failed`), then wait for BeginDecoding.
  virtual void Start(std::string url, Listener listener) = 0;
  // Lets the thread fill the queue; `tracks[i]` receives audio track i (null: not decoded).
  virtual void BeginDecoding(std::vector<std::shared_ptr<AudioStream>> tracks) = 0;
  // Pictures are converted to this size from the next one on; 0 x 0 decodes without pixels.
  virtual void SetOutputSize(int width, int height) = 0;
  // At the end a looping decoder starts again from the beginning; otherwise it stops.
  virtual void SetLooping(bool looping) = 0;
  // The last picture is in the queue and no more will come.
  virtual bool ended() const = 0;
  virtual VideoFrameQueue& frames() = 0;
  // Returns at once; the thread stops at its next step and frees everything itself.
  virtual void Shutdown() = 0;
};

std::shared_ptr<VideoDecoder> CreateVideoDecoder(const VideoDecoderOptions& options);
// Decode threads still running (each winds down on its own after Shutdown).
int RunningVideoDecoderThreads();

}  // namespace vorn
