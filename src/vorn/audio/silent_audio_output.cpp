#include "vorn/audio/silent_audio_output.hpp"

#include <algorithm>
#include <cmath>

#include "vorn/audio/audio_clip.hpp"

namespace vorn {
namespace {
constexpr size_t kChunkFrames = 512;
}

SilentAudioOutput::SilentAudioOutput(const Clock& clock, int sampleRate, int channels)
    : AudioMixer(sampleRate, channels), clock_(clock), start_(clock.Now()),
      scratch_(kChunkFrames * static_cast<size_t>(channels)) {}

void SilentAudioOutput::Pump() {
  const auto due = static_cast<std::uint64_t>(std::max(0.0, (clock_.Now() - start_) * sampleRate()));
  while (renderedFrames_ < due) {
    const size_t frames = static_cast<size_t>(std::min<std::uint64_t>(kChunkFrames, due - renderedFrames_));
    const auto mix = std::span(scratch_).first(frames * static_cast<size_t>(channels()));
    Render(mix);
    for (const float s : mix) peak_ = std::max(peak_, std::abs(s));
    renderedFrames_ += frames;
  }
}

AudioOutput::VoiceId SilentAudioOutput::Play(const AudioClip& clip, const VoiceSettings& settings) {
  Pump();
  const VoiceId id = AudioMixer::Play(clip, settings);
  played_.push_back({clip.name(), settings, clock_.Now(), id != 0});
  return id;
}

bool SilentAudioOutput::IsPlaying(VoiceId voice) {
  Pump();
  return AudioMixer::IsPlaying(voice);
}

std::shared_ptr<AudioStream> SilentAudioOutput::OpenStream(std::string name) {
  Pump();
  auto stream = AudioMixer::OpenStream(std::move(name));
  opened_.push_back(stream);
  return stream;
}

std::vector<SilentAudioOutput::StreamRecord> SilentAudioOutput::streams() const {
  std::vector<StreamRecord> out;
  for (const auto& s : opened_) out.push_back({s->name(), s->framesPlayed(), s->peak()});
  return out;
}

}  // namespace vorn
