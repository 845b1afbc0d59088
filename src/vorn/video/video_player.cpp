#include "vorn/video/video_player.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "vorn/audio/audio_output.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/graphics.hpp"

namespace vorn {
namespace {
constexpr int kMaximumTracks = 64;
constexpr double kDueSlack = 1e-6;  // a picture stamped at exactly the clock's time is due
// How long a lockstep frame waits for the decoder before going on without it, so that an
// address that never answers holds the run only this long.
constexpr double kLockstepPatience = 20;

// Set by the decode thread once it has reported how opening went.
class OpenReport {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void Wait(double seconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};
}  // namespace

std::string_view ToString(VideoAudioOutputMode mode) {
  switch (mode) {
    case VideoAudioOutputMode::None: return "None";
    case VideoAudioOutputMode::AudioSource: return "AudioSource";
    case VideoAudioOutputMode::Direct: return "Direct";
  }
  return "None";
}

VideoPlayer::~VideoPlayer() { Release(); }

VideoPlayer::Track* VideoPlayer::track(int index) {
  return index >= 0 && index < static_cast<int>(tracks_.size()) ? &tracks_[static_cast<size_t>(index)] : nullptr;
}
const VideoPlayer::Track* VideoPlayer::track(int index) const {
  return index >= 0 && index < static_cast<int>(tracks_.size()) ? &tracks_[static_cast<size_t>(index)] : nullptr;
}

void VideoPlayer::SetControlledAudioTrackCount(int count) {
  const auto size = static_cast<size_t>(std::clamp(count, 0, kMaximumTracks));
  for (size_t i = size; i < tracks_.size(); ++i)
    if (tracks_[i].stream) tracks_[i].stream->Close();
  tracks_.resize(size);
}
void VideoPlayer::EnableAudioTrack(int index, bool enabled) {
  if (Track* t = track(index)) t->enabled = enabled;
}
bool VideoPlayer::IsAudioTrackEnabled(int index) const {
  const Track* t = track(index);
  return t && t->enabled;
}
void VideoPlayer::SetTargetAudioSource(int index, AudioSource* source) {
  if (Track* t = track(index)) t->source = source;
}
AudioSource* VideoPlayer::GetTargetAudioSource(int index) const {
  const Track* t = track(index);
  return t ? t->source.get() : nullptr;
}
void VideoPlayer::SetDirectAudioVolume(int index, float volume) {
  if (Track* t = track(index)) t->volume = std::clamp(volume, 0.0f, 1.0f);
}
float VideoPlayer::GetDirectAudioVolume(int index) const {
  const Track* t = track(index);
  return t ? t->volume : 0.0f;
}
void VideoPlayer::SetDirectAudioMute(int index, bool mute) {
  if (Track* t = track(index)) t->mute = mute;
}
bool VideoPlayer::GetDirectAudioMute(int index) const {
  const Track* t = track(index);
  return t && t->mute;
}

void VideoPlayer::Prepare() {
  if (state_ != State::Idle) return;
  state_ = State::Preparing;
  info_ = {};
  const std::uint64_t generation = ++generation_;
  const Handle<VideoPlayer> self(this);
  Engine* engine = &this->engine();
  if (url.empty()) {
    engine->Post([self, generation] {
      if (self && self->generation_ == generation) self->OnFailed("No URL to play");
    });
    return;
  }
  // The decode thread reports through the engine's main-thread queue; a report that arrives
  // after Stop, a new Prepare or the player's end finds another generation and is dropped.
  // In lockstep Prepare returns once the report is posted, so it arrives in the next frame
  // however long opening took.
  const auto opened = std::make_shared<OpenReport>();
  VideoDecoder::Listener listener;
  listener.prepared = [engine, self, generation, opened](const VideoInfo& info) {
    engine->Post([self, generation, info] {
      if (self && self->generation_ == generation) self->OnPrepared(info);
    });
    opened->Set();
  };
  listener.failed = [engine, self, generation, opened](const std::string& message) {
    engine->Post([self, generation, message] {
      if (self && self->generation_ == generation) self->OnFailed(message);
    });
    opened->Set();
  };
  decoder_ = CreateVideoDecoder({decoderThreads, 3});
  decoder_->SetLooping(isLooping);
  decoderLooping_ = isLooping;
  decoder_->Start(url, std::move(listener));
  if (engine->lockstep()) opened->Wait(kLockstepPatience);
}

void VideoPlayer::OnPrepared(const VideoInfo& info) {
  state_ = State::Prepared;
  info_ = info;
  const std::uint64_t generation = generation_;
  prepareCompleted.Raise(*this);
  if (generation_ == generation && playRequested_ && !playing_) Play();
}

void VideoPlayer::OnFailed(const std::string& message) {
  Release();
  state_ = State::Idle;
  playing_ = false;
  playRequested_ = false;
  errorReceived.Raise(*this, message);
}

void VideoPlayer::Play() {
  playRequested_ = true;
  paused_ = false;
  if (state_ == State::Idle) Prepare();
  if (state_ != State::Prepared) return;
  if (!decoding_) BeginDecoding();
  playing_ = true;
  // Without pictures there is nothing to wait for.
  if (!clockRunning_ && (!waitForFirstFrame || info_.width <= 0)) StartClock();
  SyncAudio();
}

void VideoPlayer::Pause() {
  playRequested_ = false;
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  SyncAudio();
}

void VideoPlayer::Stop() {
  Release();
  state_ = State::Idle;
  info_ = {};
  playing_ = paused_ = playRequested_ = false;
  clockRunning_ = false;
  time_ = 0;
  loop_ = 0;
  frame_ = -1;
}

void VideoPlayer::Release() {
  ++generation_;
  if (decoder_) {
    decoder_->Shutdown();
    ReturnPlaneBuffers();
    decoder_.reset();
  }
  for (Track& t : tracks_) {
    if (t.stream) t.stream->Close();
    t.stream.reset();
  }
  decoding_ = false;
  planesLent_ = false;
  outputWidth_ = outputHeight_ = 0;
}

void VideoPlayer::LendPlaneBuffers() {
  const RenderTexture* target = renderMode == VideoRenderMode::RenderTexture ? targetTexture.get() : nullptr;
  if (planesLent_ || !info_.planes || !target || !target->IsCreated() || target->width() != info_.width ||
      target->height() != info_.height)
    return;
  TextureDevice& device = Graphics::Device(engine());
  if (!device.TakesPlanes(*info_.planes)) return;
  planesLent_ = true;
  VideoFrameQueue& queue = decoder_->frames();
  for (size_t i = 0; i < queue.capacity(); ++i)
    if (auto buffer = device.LendPlaneBuffer(info_.planes->bytes())) queue.GivePlaneBuffer(std::move(buffer));
}

void VideoPlayer::ReturnPlaneBuffers() {
  if (!planesLent_) return;
  std::vector<std::shared_ptr<PlaneBuffer>> buffers;
  decoder_->frames().TakePlaneBuffers(buffers);
  // A revoked buffer's device may be gone; the others' is there to take them back.
  for (const auto& buffer : buffers)
    if (!buffer->revoked()) buffer->owner()->ReturnPlaneBuffer(buffer);
}

void VideoPlayer::BeginDecoding() {
  std::vector<std::shared_ptr<AudioStream>> streams;
  AudioOutput* output = engine().services().Get<AudioOutput>();
  if (output && audioOutputMode != VideoAudioOutputMode::None) {
    const int count = std::min(controlledAudioTrackCount(), info_.audioTrackCount);
    for (int i = 0; i < count; ++i) {
      Track& t = tracks_[static_cast<size_t>(i)];
      if (t.enabled) t.stream = output->OpenStream(fmt::format("{}#{}", url, i));
      streams.push_back(t.stream);
    }
  }
  SyncOutputSize();    // the first picture is decoded at the target's size
  LendPlaneBuffers();  // before the first picture is decoded
  decoder_->BeginDecoding(std::move(streams));
  decoding_ = true;
}

void VideoPlayer::StartClock() {
  clockRunning_ = true;
  time_ = 0;
  loop_ = 0;
}

void VideoPlayer::Awake() {
  if (playOnAwake && !url.empty()) Play();
}

void VideoPlayer::SyncOutputSize() {
  RenderTexture* target = renderMode == VideoRenderMode::RenderTexture ? targetTexture.get() : nullptr;
  const bool drawable = target && target->IsCreated();
  const int w = drawable ? target->width() : 0;
  const int h = drawable ? target->height() : 0;
  if (w != outputWidth_ || h != outputHeight_) {
    outputWidth_ = w;
    outputHeight_ = h;
    decoder_->SetOutputSize(w, h);
  }
}

VideoFrame* VideoPlayer::Queued(size_t i) {
  VideoFrameQueue& queue = decoder_->frames();
  // A sound-only file queues no pictures to wait for.
  return engine().lockstep() && info_.width > 0 ? queue.WaitFor(i, kLockstepPatience) : queue.Peek(i);
}

void VideoPlayer::Update() {
  if (!decoder_) return;
  SyncOutputSize();
  if (isLooping != decoderLooping_) {
    decoderLooping_ = isLooping;
    decoder_->SetLooping(isLooping);  // only on a change: it wakes the decode thread
  }
  // With somewhere to show it, the first picture is decoded ahead of Play.
  if (state_ == State::Prepared && !decoding_ && outputWidth_ > 0) BeginDecoding();
  if (decoding_) LendPlaneBuffers();  // a target of the movie's size may have come since
  if (playing_) {
    if (clockRunning_) Advance(engine().time().unscaledDeltaTime());
    if (playing_) Present();
  }
  SyncAudio();
}

double VideoPlayer::OnThisLoop(const VideoFrame& frame) const {
  return frame.time + (frame.loop - loop_) * info_.length;
}

void VideoPlayer::Advance(double seconds) {
  double next = time_ + seconds;
  if (!skipOnDrop && info_.width > 0) {
    // Every picture is shown: the clock waits for a late decoder and never runs more than
    // one picture ahead of the ones still to show.
    const double frameTime = info_.frameRate > 0 ? 1.0 / info_.frameRate : 0.0;
    if (const VideoFrame* second = Queued(1))
      next = std::min(next, OnThisLoop(*second));
    else if (const VideoFrame* front = decoder_->frames().Front())
      next = std::min(next, OnThisLoop(*front) + frameTime);
    else if (!decoder_->ended())
      return;
    next = std::max(next, time_);
  }
  time_ = next;
  if (info_.length <= 0 || time_ < info_.length) return;
  if (isLooping) {
    time_ -= info_.length;
    ++loop_;
    loopPointReached.Raise(*this);
    return;
  }
  // In lockstep this waits for the decoder to reach the end, which is then this frame's.
  const bool picturesLeft = info_.width > 0 && (Queued(0) || !decoder_->ended());
  if (picturesLeft) return;  // late pictures are still shown before the end
  time_ = info_.length;
  playing_ = false;
  loopPointReached.Raise(*this);
}

void VideoPlayer::Present() {
  const std::shared_ptr<VideoDecoder> decoder = decoder_;  // a handler may Stop the player
  VideoFrameQueue& queue = decoder->frames();
  const VideoFrame* front = Queued(0);
  if (!front) return;
  if (!clockRunning_) {
    clockRunning_ = true;
    time_ = front->time;
    loop_ = front->loop;
  }
  auto due = [&](const VideoFrame* f) {
    return f && (f->loop < loop_ || (f->loop == loop_ && f->time <= time_ + kDueSlack));
  };
  if (!due(front)) return;
  if (skipOnDrop) {
    // Only the newest due picture is shown; the ones before it came too late.
    while (due(Queued(1))) {
      queue.Pop();
      ++skipped_;
    }
  }
  Show(*queue.Front());
  queue.Pop();
  if (sendFrameReadyEvents) frameReady.Raise(*this, frame_);
}

void VideoPlayer::Show(VideoFrame& frame) {
  frame_ = frame.index;
  RenderTexture* target = renderMode == VideoRenderMode::RenderTexture ? targetTexture.get() : nullptr;
  if (!target || frame.width != target->width() || frame.height != target->height()) return;
  // The device takes the planes and lends a fresh buffer in their place; the texture takes RGBA
  // pictures' buffer and hands back its old one. Either way the decoder fills the slot's next.
  if (frame.inPlanes)
    Graphics::Device(engine()).ShowPlanes(*target, frame.planes, frame.planeBuffer);
  else
    target->SwapPixels(frame.pixels);
}

void VideoPlayer::SyncAudio() {
  bool streaming = false;
  for (Track& t : tracks_) {
    if (!t.stream) continue;
    streaming = true;
    float gain = 0.0f;
    if (audioOutputMode == VideoAudioOutputMode::Direct)
      gain = t.mute ? 0.0f : t.volume;
    else if (audioOutputMode == VideoAudioOutputMode::AudioSource && t.source)
      gain = t.source->streamGain();
    t.stream->SetGain(gain);
    t.stream->SetPlaying(playing_ && clockRunning_);
  }
  if (streaming)
    if (AudioOutput* output = engine().services().Get<AudioOutput>()) output->Pump();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnDestroy() { Release(); }

}  // namespace vorn
