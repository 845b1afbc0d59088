#pragma once
// The engine's video player: plays a URL (a local file, or any protocol FFmpeg knows) into a
// render texture of any size, with its sound routed to audio sources, straight to the audio
// output, or nowhere. Decoding runs on one thread per player; everything here, including the
// notifications, happens on the main thread.
//
// Prepare opens the movie without playing it and raises `prepareCompleted` once width,
// height and length are known (0 x 0 for a sound-only file); failures raise `errorReceived`
// with a readable message. With `sendFrameReadyEvents`, `frameReady` is raised for every
// picture shown, with its frame index. The playback clock follows the engine's unscaled time;
// `waitForFirstFrame` holds it until the first picture is there, `skipOnDrop` lets it run on
// and skips pictures the decoder delivered late (otherwise the clock waits for the decoder,
// every picture is shown and the movie runs slower). Stop and destruction hand the decode thread its stop and return at once.
// In an engine in lockstep the decoder is never late: Prepare waits for the file to open and
// each frame for the pictures it shows, so the movie keeps to the simulated time.
// Where the texture device converts YUV itself (a GPU renderer) and the target has the movie's
// size, pictures reach it as their planes, uploaded from memory the device lent the decoder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorn/audio/audio_source.hpp"
#include "vorn/core/component.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/video/event.hpp"
#include "vorn/video/video_decoder.hpp"

namespace vorn {

enum class VideoRenderMode { RenderTexture, APIOnly };
enum class VideoAudioOutputMode { None, AudioSource, Direct };
std::string_view ToString(VideoAudioOutputMode mode);

class VideoPlayer final : public Component {
 public:
  ~VideoPlayer() override;

  // Settings, read when preparing (url, threads) or every frame (the rest).
  std::string url;
  bool playOnAwake = true;
  bool isLooping = false;
  bool waitForFirstFrame = true;
  bool skipOnDrop = true;
  bool sendFrameReadyEvents = false;
  VideoRenderMode renderMode = VideoRenderMode::RenderTexture;
  Handle<RenderTexture> targetTexture;
  VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::AudioSource;
  int decoderThreads = 0;  // 0: the codec decides

  // Audio tracks are the file's sound streams in order; only the first
  // `controlledAudioTrackCount` can be routed.
  int controlledAudioTrackCount() const { return static_cast<int>(tracks_.size()); }
  void SetControlledAudioTrackCount(int count);
  void EnableAudioTrack(int track, bool enabled);
  bool IsAudioTrackEnabled(int track) const;
  void SetTargetAudioSource(int track, AudioSource* source);
  AudioSource* GetTargetAudioSource(int track) const;
  bool canSetDirectAudioVolume() const { return true; }
  void SetDirectAudioVolume(int track, float volume);
  float GetDirectAudioVolume(int track) const;
  void SetDirectAudioMute(int track, bool mute);
  bool GetDirectAudioMute(int track) const;

  Event<VideoPlayer&> prepareCompleted;
  Event<VideoPlayer&, std::int64_t> frameReady;
  Event<VideoPlayer&, const std::string&> errorReceived;
  // The end of the movie was reached (whether or not it loops).
  Event<VideoPlayer&> loopPointReached;

  void Prepare();
  void Play();
  void Pause();
  // Back to the start, unprepared; the decode thread winds down on its own.
  void Stop();

  bool isPrepared() const { return state_ == State::Prepared; }
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  double length() const { return info_.length; }
  double frameRate() const { return info_.frameRate; }
  std::int64_t frameCount() const { return info_.frameCount; }
  int audioTrackCount() const { return info_.audioTrackCount; }
  double time() const { return time_; }
  // The index of the picture shown last; -1 before the first.
  std::int64_t frame() const { return frame_; }
  // Pictures the clock ran past without showing them.
  std::int64_t skippedFrames() const { return skipped_; }
  // Pictures decoded and waiting to be shown.
  int queuedFrames() const { return decoder_ ? static_cast<int>(decoder_->frames().ready()) : 0; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  enum class State { Idle, Preparing, Prepared };
  struct Track {
    bool enabled = true;
    float volume = 1.0f;
    bool mute = false;
    Handle<AudioSource> source;
    std::shared_ptr<AudioStream> stream;
  };

  void OnPrepared(const VideoInfo& info);
  void OnFailed(const std::string& message);
  void BeginDecoding();
  // Lends the decoder buffers for pictures as planes, once, when the texture device takes them.
  void LendPlaneBuffers();
  void ReturnPlaneBuffers();
  void SyncOutputSize();  // tells the decoder the target's size when it changed
  // The i-th queued picture; in lockstep the decoder is waited for while it can still bring it.
  VideoFrame* Queued(size_t i);
  void StartClock();
  void Advance(double seconds);
  double OnThisLoop(const VideoFrame& frame) const;  // the picture's time on the current loop's clock
  void Present();
  void Show(VideoFrame& frame);
  void SyncAudio();
  void Release();
  Track* track(int index);
  const Track* track(int index) const;

  State state_ = State::Idle;
  std::shared_ptr<VideoDecoder> decoder_;
  std::uint64_t generation_ = 0;  // tells a stale notification from a current one
  VideoInfo info_;
  bool decoding_ = false;
  bool playRequested_ = false;
  bool playing_ = false;
  bool paused_ = false;
  bool clockRunning_ = false;
  double time_ = 0;
  int loop_ = 0;
  std::int64_t frame_ = -1;
  std::int64_t skipped_ = 0;
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  bool decoderLooping_ = false;  // as last told to the decoder
  bool planesLent_ = false;
  std::vector<Track> tracks_ = std::vector<Track>(1);
};

}  // namespace vorn
