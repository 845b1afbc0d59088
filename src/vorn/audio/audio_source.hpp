#pragma once
// Plays a clip on the engine's audio output (the AudioOutput service), or carries a video
// player's sound when the player routes a track to it. Without an output it stays silent.
#include "vorn/audio/audio_clip.hpp"
#include "vorn/audio/audio_output.hpp"
#include "vorn/core/component.hpp"

namespace vorn {

class AudioSource final : public Component {
 public:
  Handle<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  int priority = 128;
  float spatialBlend = 0.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;

  void Play();
  void Stop();
  bool isPlaying() const;

  VoiceSettings settings() const;
  // The gain a stream routed through this source gets: its volume, or 0 when muted or off.
  float streamGain() const { return mute || !IsActiveAndEnabled() ? 0.0f : volume; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  AudioOutput* output() const;

  AudioOutput::VoiceId voice_ = 0;
  VoiceSettings sent_;
};

}  // namespace vorn
