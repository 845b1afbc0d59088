// The FFmpeg backend of the video decoder: libavformat reads, libavcodec decodes (with its
// own worker threads), libswscale converts pictures to RGBA at the player's texture size on a
// thread of its own (conversion_thread.hpp), which copies them as planes instead where the
// texture device takes them, and libswresample converts sound to the audio output's format.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "vorn/video/av_error.hpp"
#include "vorn/video/conversion_thread.hpp"
#include "vorn/video/video_decoder.hpp"
#include "vorn/video/yuv_planes.hpp"

namespace vorn {
namespace {

std::atomic<int> runningThreads{0};

// Decoded samples converted for one audio track, and where they go.
struct AudioTrack {
  int stream = -1;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  std::shared_ptr<AudioStream> output;
  std::vector<float> converted;
};

class FfmpegDecoder final : public VideoDecoder, public std::enable_shared_from_this<FfmpegDecoder> {
 public:
  explicit FfmpegDecoder(const VideoDecoderOptions& options)
      : options_(options), queue_(options.queuedFrames) {}
  ~FfmpegDecoder() override;

  void Start(std::string url, Listener listener) override;
  void BeginDecoding(std::vector<std::shared_ptr<AudioStream>> tracks) override;
  void SetOutputSize(int width, int height) override {
    outputWidth_.store(width);
    outputHeight_.store(height);
  }
  void SetLooping(bool looping) override;
  bool ended() const override { return ended_.load(); }
  VideoFrameQueue& frames() override { return queue_; }
  void Shutdown() override;

 private:
  void Run();
  bool Open(VideoInfo& info);
  bool OpenCodec(int stream, AVCodecContext*& codec, int threads);
  void OpenAudioTrack(AudioTrack& track);
  void Decode();
  // Each returns false when decoding must end (stopped or failed).
  bool SendVideo(const AVPacket* packet, int loop);
  bool SendAudio(AudioTrack& track, const AVPacket* packet);
  bool EmitPicture(AVFrame* frame, int loop);  // hands the frame's buffers on
  bool WriteAudio(AudioTrack& track, const AVFrame* frame);
  bool WaitToLoop();
  bool Rewind();
  void Fail(const std::string& message);
  bool stopping() const { return stop_.load(); }
  static int Interrupt(void* self) { return static_cast<FfmpegDecoder*>(self)->stopping() ? 1 : 0; }

  const VideoDecoderOptions options_;
  VideoFrameQueue queue_;
  std::string url_;

  // Guards the listener (so nothing is reported after Shutdown) and the start and loop
  // hand-shakes with the main thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  Listener listener_;
  bool begin_ = false;
  bool looping_ = false;
  std::vector<std::shared_ptr<AudioStream>> requestedTracks_;

  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> outputWidth_{0};
  std::atomic<int> outputHeight_{0};

  // Decode thread only.
  AVFormatContext* format_ = nullptr;
  int videoStream_ = -1;
  AVCodecContext* video_ = nullptr;
  std::unique_ptr<ConversionThread> conversion_;  // while decoding pictures
  double frameRate_ = 0;
  double startTime_ = 0;
  std::int64_t nextIndex_ = 0;
  bool anyPicture_ = false;
  int failedPackets_ = 0;
  std::vector<AudioTrack> audio_;
  AVFrame* decoded_ = nullptr;
};

FfmpegDecoder::~FfmpegDecoder() {
  for (AudioTrack& track : audio_) {
    swr_free(&track.resampler);
    avcodec_free_context(&track.codec);
    if (track.output) track.output->Close();
  }
  avcodec_free_context(&video_);
  av_frame_free(&decoded_);
  avformat_close_input(&format_);
}

void FfmpegDecoder::Start(std::string url, Listener listener) {
  url_ = std::move(url);
  listener_ = std::move(listener);
  runningThreads.fetch_add(1);
  // Reading and decoding stay off the main thread. Detached: a player that goes away never
  // waits for FFmpeg; Shutdown stops the thread, and it holds the decoder until it ends.
  std::thread([self = shared_from_this()]() mutable {
    self->Run();
    self->queue_.EndPictures();
    self.reset();  // the last owner frees FFmpeg's state here, off the main thread
    runningThreads.fetch_sub(1);
  }).detach();
}

void FfmpegDecoder::BeginDecoding(std::vector<std::shared_ptr<AudioStream>> tracks) {
  {
    std::lock_guard lock(mutex_);
    if (begin_) return;
    begin_ = true;
    requestedTracks_ = std::move(tracks);
  }
  wake_.notify_all();
}

void FfmpegDecoder::SetLooping(bool looping) {
  {
    std::lock_guard lock(mutex_);
    looping_ = looping;
    // Waiting at the end to start again: from now on more pictures come.
    if (looping && ended_.load()) {
      ended_.store(false);
      queue_.ResumePictures();
    }
  }
  wake_.notify_all();
}

void FfmpegDecoder::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
    listener_ = {};
  }
  wake_.notify_all();
  queue_.Close();
}

void FfmpegDecoder::Fail(const std::string& message) {
  std::lock_guard lock(mutex_);
  if (listener_.failed) listener_.failed(message);
}

void FfmpegDecoder::Run() {
  VideoInfo info;
  if (!Open(info)) return;
  {
    std::unique_lock lock(mutex_);
    if (listener_.prepared) listener_.prepared(info);
    wake_.wait(lock, [&] { return begin_ || stop_.load(); });
    if (stop_.load()) return;
    for (size_t i = 0; i < audio_.size() && i < requestedTracks_.size(); ++i) audio_[i].output = requestedTracks_[i];
    requestedTracks_.clear();
  }
  for (AudioTrack& track : audio_)
    if (track.output) OpenAudioTrack(track);
  Decode();
}

bool FfmpegDecoder::OpenCodec(int stream, AVCodecContext*& codec, int threads) {
  const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  const char* kind = parameters->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
  if (!decoder) {
    Fail(fmt::format("Unsupported {} codec '{}' in {}", kind, avcodec_get_name(parameters->codec_id), url_));
    return false;
  }
  codec = avcodec_alloc_context3(decoder);
  int result = codec ? avcodec_parameters_to_context(codec, parameters) : AVERROR(ENOMEM);
  if (result >= 0) {
    codec->thread_count = threads;
    codec->pkt_timebase = format_->streams[stream]->time_base;
    result = avcodec_open2(codec, decoder, nullptr);
  }
  if (result < 0) {
    Fail(fmt::format("Cannot open the {} decoder {} for {}: {}", kind, decoder->name, url_, AvError(result)));
    return false;
  }
  return true;
}

bool FfmpegDecoder::Open(VideoInfo& info) {
  format_ = avformat_alloc_context();
  format_->interrupt_callback.callback = &FfmpegDecoder::Interrupt;
  format_->interrupt_callback.opaque = this;
  int result = avformat_open_input(&format_, url_.c_str(), nullptr, nullptr);  // frees format_ on failure
  if (result < 0) {
    if (!stopping()) Fail(fmt::format("Cannot open {}: {}", url_, AvError(result)));
    return false;
  }
  result = avformat_find_stream_info(format_, nullptr);
  if (result < 0) {
    if (!stopping()) Fail(fmt::format("Cannot read the streams of {}: {}", url_, AvError(result)));
    return false;
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    const auto type = stream->codecpar->codec_type;
    // Cover art in a sound file is a one-picture "video" stream, not a movie.
    if (type == AVMEDIA_TYPE_VIDEO && videoStream_ < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      videoStream_ = static_cast<int>(i);
    if (type == AVMEDIA_TYPE_AUDIO) audio_.push_back({static_cast<int>(i), nullptr, nullptr, nullptr, {}});
  }
  if (videoStream_ < 0 && audio_.empty()) {
    Fail(fmt::format("No video or audio stream in {}", url_));
    return false;
  }
  if (format_->duration != AV_NOPTS_VALUE) info.length = static_cast<double>(format_->duration) / AV_TIME_BASE;
  info.audioTrackCount = static_cast<int>(audio_.size());
  if (videoStream_ >= 0) {
    if (!OpenCodec(videoStream_, video_, options_.threads)) return false;
    AVStream* stream = format_->streams[videoStream_];
    info.width = video_->width;
    info.height = video_->height;
    frameRate_ = av_q2d(av_guess_frame_rate(format_, stream, nullptr));
    info.frameRate = frameRate_;
    if (stream->start_time != AV_NOPTS_VALUE) startTime_ = static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
    if (info.length <= 0 && stream->duration != AV_NOPTS_VALUE)
      info.length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    info.frameCount = stream->nb_frames > 0 ? stream->nb_frames : std::llround(info.length * frameRate_);
    info.planes =
        PlanesFor(PictureFormat::Make(video_->width, video_->height, video_->pix_fmt, video_->colorspace, video_->color_range));
  }
  decoded_ = av_frame_alloc();
  return true;
}

void FfmpegDecoder::OpenAudioTrack(AudioTrack& track) {
  AVCodecContext* codec = nullptr;
  if (!OpenCodec(track.stream, codec, 1)) {
    avcodec_free_context(&codec);
    track.output->Close();
    track.output.reset();  // the pictures play on without this track's sound
    return;
  }
  track.codec = codec;
  AVChannelLayout in{};
  if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, codec->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&in, &codec->ch_layout);
  AVChannelLayout out{};
  av_channel_layout_default(&out, track.output->channels());
  const int result = swr_alloc_set_opts2(&track.resampler, &out, AV_SAMPLE_FMT_FLT, track.output->sampleRate(), &in,
                                         codec->sample_fmt, codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (result < 0 || swr_init(track.resampler) < 0) {
    Fail(fmt::format("Cannot convert the sound of {} to the output format", url_));
    track.output->Close();
    track.output.reset();
  }
}

void FfmpegDecoder::Decode() {
  if (video_) {
    ConversionThread::Expected expected;
    expected.source =
        PictureFormat::Make(video_->width, video_->height, video_->pix_fmt, video_->colorspace, video_->color_range);
    expected.width = outputWidth_.load();
    expected.height = outputHeight_.load();
    conversion_ = std::make_unique<ConversionThread>(
        queue_, url_, [this](const std::string& m) { Fail(m); }, expected);
  }
  AVPacket* packet = av_packet_alloc();
  int loop = 0;
  bool going = true;
  while (going && !stopping()) {
    const int result = av_read_frame(format_, packet);
    if (result == AVERROR_EOF || (result < 0 && format_->pb && avio_feof(format_->pb))) {
      // Drain what the decoders still hold, then start over or stop.
      going = SendVideo(nullptr, loop);
      for (AudioTrack& track : audio_) going = going && SendAudio(track, nullptr);
      if (!going) break;
      if (videoStream_ >= 0 && !anyPicture_) {
        Fail(fmt::format("No picture could be decoded from {}", url_));
        break;
      }
      going = (!conversion_ || conversion_->Finish()) && WaitToLoop() && Rewind();
      ++loop;
      continue;
    }
    if (result < 0) {
      if (!stopping()) Fail(fmt::format("Read failure in {}: {}", url_, AvError(result)));
      break;
    }
    if (packet->stream_index == videoStream_) going = SendVideo(packet, loop);
    for (AudioTrack& track : audio_)
      if (packet->stream_index == track.stream) going = going && SendAudio(track, packet);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  conversion_.reset();  // the pictures already taken reach the queue first, if it still takes them
}

bool FfmpegDecoder::SendVideo(const AVPacket* packet, int loop) {
  if (!video_) return true;
  const int sent = avcodec_send_packet(video_, packet);
  if (sent < 0 && sent != AVERROR_EOF) {
    // A damaged packet is skipped as the codec conceals it; a run of them is a broken file.
    if (++failedPackets_ >= 25) {
      Fail(fmt::format("Decode failure in {}: {}", url_, AvError(sent)));
      return false;
    }
    return true;
  }
  failedPackets_ = 0;
  while (avcodec_receive_frame(video_, decoded_) == 0) {
    const bool kept = EmitPicture(decoded_, loop);
    av_frame_unref(decoded_);
    if (!kept) return false;
  }
  if (!packet) avcodec_flush_buffers(video_);
  return true;
}

bool FfmpegDecoder::EmitPicture(AVFrame* frame, int loop) {
  const std::int64_t pts = frame->best_effort_timestamp;
  ConversionThread::Picture picture;
  picture.time = pts == AV_NOPTS_VALUE
                     ? (frameRate_ > 0 ? static_cast<double>(nextIndex_) / frameRate_ : 0)
                     : static_cast<double>(pts) * av_q2d(format_->streams[videoStream_]->time_base) - startTime_;
  picture.index = frameRate_ > 0 ? std::llround(picture.time * frameRate_) : nextIndex_;
  picture.loop = loop;
  picture.width = outputWidth_.load();
  picture.height = outputHeight_.load();
  nextIndex_ = picture.index + 1;
  anyPicture_ = true;
  return conversion_->Submit(frame, picture);
}

bool FfmpegDecoder::SendAudio(AudioTrack& track, const AVPacket* packet) {
  if (!track.output) return true;
  if (avcodec_send_packet(track.codec, packet) < 0) return true;  // a bad sound packet is only a gap
  while (avcodec_receive_frame(track.codec, decoded_) == 0) {
    const bool kept = WriteAudio(track, decoded_);
    av_frame_unref(decoded_);
    if (!kept) return false;
  }
  if (!packet) avcodec_flush_buffers(track.codec);
  return true;
}

bool FfmpegDecoder::WriteAudio(AudioTrack& track, const AVFrame* frame) {
  const int channels = track.output->channels();
  const int capacity = swr_get_out_samples(track.resampler, frame->nb_samples);
  if (capacity <= 0) return true;
  track.converted.resize(static_cast<size_t>(capacity) * static_cast<size_t>(channels));
  auto* out = reinterpret_cast<uint8_t*>(track.converted.data());
  const int frames = swr_convert(track.resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
  if (frames <= 0) return true;
  std::span<const float> pending(track.converted.data(), static_cast<size_t>(frames) * static_cast<size_t>(channels));
  while (!pending.empty()) {
    pending = pending.subspan(track.output->Write(pending) * static_cast<size_t>(channels));
    // With pictures the picture queue paces decoding and sound that finds no room is late
    // anyway; a sound-only file is paced by its listener instead.
    if (pending.empty() || videoStream_ >= 0) break;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop_.load(); });
    if (stop_.load()) return false;
  }
  return true;
}

bool FfmpegDecoder::WaitToLoop() {
  std::unique_lock lock(mutex_);
  if (!looping_) {
    ended_.store(true);
    queue_.EndPictures();
    wake_.wait(lock, [&] { return looping_ || stop_.load(); });
  }
  ended_.store(false);
  return !stop_.load();
}

bool FfmpegDecoder::Rewind() {
  const int result = av_seek_frame(format_, -1, format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time,
                                   AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    Fail(fmt::format("Cannot return to the start of {}: {}", url_, AvError(result)));
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<VideoDecoder> CreateVideoDecoder(const VideoDecoderOptions& options) {
  // FFmpeg would print its own diagnostics from the decode threads; failures reach the
  // player as error notifications instead.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  return std::make_shared<FfmpegDecoder>(options);
}

int RunningVideoDecoderThreads() { return runningThreads.load(); }

}  // namespace vorn
