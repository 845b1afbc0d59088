#include "vorn/audio/audio_source.hpp"

#include <algorithm>

#include "vorn/core/engine.hpp"

namespace vorn {
namespace {
bool operator==(const VoiceSettings& a, const VoiceSettings& b) {
  return a.volume == b.volume && a.pitch == b.pitch && a.spatialBlend == b.spatialBlend && a.priority == b.priority &&
         a.loop == b.loop && a.mute == b.mute;
}
}  // namespace

AudioOutput* AudioSource::output() const { return engine().services().Get<AudioOutput>(); }

VoiceSettings AudioSource::settings() const {
  VoiceSettings s;
  s.volume = std::clamp(volume, 0.0f, 1.0f);
  s.pitch = std::clamp(pitch, 0.0f, 3.0f);
  s.spatialBlend = std::clamp(spatialBlend, 0.0f, 1.0f);
  s.priority = std::clamp(priority, 0, 256);
  s.loop = loop;
  s.mute = mute;
  return s;
}

void AudioSource::Play() {
  AudioOutput* out = output();
  if (!out || !clip || !IsActiveAndEnabled()) return;
  if (voice_) out->Stop(voice_);  // Play restarts, it never layers the clip over itself
  sent_ = settings();
  voice_ = out->Play(*clip, sent_);
}

void AudioSource::Stop() {
  if (!voice_) return;
  if (AudioOutput* out = output()) out->Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  AudioOutput* out = output();
  return voice_ && out && out->IsPlaying(voice_);
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Update() {
  if (!voice_) return;
  AudioOutput* out = output();
  if (!out) return;
  out->Pump();
  if (const VoiceSettings now = settings(); !(now == sent_)) {
    sent_ = now;
    out->Update(voice_, now);
  }
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace vorn
