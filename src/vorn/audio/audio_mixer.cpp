#include "vorn/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>

#include "vorn/audio/audio_clip.hpp"

namespace vorn {

AudioMixer::AudioMixer(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {
  voices_.reserve(kMaximumVoices);
}

AudioOutput::VoiceId AudioMixer::Play(const AudioClip& clip, const VoiceSettings& settings) {
  if (clip.samples() == 0) return 0;
  std::lock_guard lock(mutex_);
  if (voices_.size() >= kMaximumVoices) {
    // The least important voice gives way, if it matters less than the new one.
    auto weakest = std::max_element(voices_.begin(), voices_.end(),
                                    [](const Voice& a, const Voice& b) { return a.settings.priority < b.settings.priority; });
    if (weakest->settings.priority <= settings.priority) return 0;
    voices_.erase(weakest);
  }
  const VoiceId id = nextId_++;
  voices_.push_back({id, clip.pcm(), settings, 0.0});
  return id;
}

void AudioMixer::Update(VoiceId voice, const VoiceSettings& settings) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == voice) v.settings = settings;
}

void AudioMixer::Stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

bool AudioMixer::IsPlaying(VoiceId voice) {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

std::shared_ptr<AudioStream> AudioMixer::OpenStream(std::string name) {
  auto stream = std::make_shared<AudioStream>(std::move(name), sampleRate_, channels_,
                                              static_cast<size_t>(sampleRate_ * kStreamSeconds));
  std::lock_guard lock(mutex_);
  streams_.push_back(stream);
  return stream;
}

void AudioMixer::MixVoice(Voice& voice, std::span<float> out, bool& finished) const {
  const PcmAudio& pcm = *voice.audio;
  const size_t frames = pcm.frames();
  const size_t inChannels = static_cast<size_t>(pcm.channels);
  const size_t outChannels = static_cast<size_t>(channels_);
  const double step = static_cast<double>(pcm.sampleRate) / sampleRate_ * voice.settings.pitch;
  const float gain = voice.settings.mute ? 0.0f : voice.settings.volume;
  for (size_t f = 0; f < out.size() / outChannels; ++f) {
    const auto index = static_cast<size_t>(voice.position);
    const auto fraction = static_cast<float>(voice.position - static_cast<double>(index));
    const size_t next = index + 1 < frames ? index + 1 : (voice.settings.loop ? 0 : index);
    for (size_t c = 0; c < outChannels; ++c) {
      const size_t from = std::min(c, inChannels - 1);  // mono feeds every channel
      const float a = pcm.samples[index * inChannels + from];
      const float b = pcm.samples[next * inChannels + from];
      out[f * outChannels + c] += (a + (b - a) * fraction) * gain;
    }
    voice.position += step;
    if (voice.position >= static_cast<double>(frames)) {
      if (!voice.settings.loop) {
        finished = true;
        return;
      }
      voice.position = std::fmod(voice.position, static_cast<double>(frames));
    }
  }
}

void AudioMixer::Render(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < voices_.size();) {
    bool finished = false;
    MixVoice(voices_[i], out, finished);
    if (finished)
      voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  std::erase_if(streams_, [](const std::shared_ptr<AudioStream>& s) { return s->closed(); });
  for (const auto& stream : streams_) stream->MixInto(out);
}

}  // namespace vorn
