#pragma once
// Where sound goes: an output device behind one interface. Sources play clips on it as
// voices; video players feed it streams. The desktop has an SDL2 backend; headless runs and
// tests use the silent one, which mixes against the engine clock and records what played.
#include <cstdint>
#include <memory>
#include <string>

#include "vorn/audio/audio_stream.hpp"

namespace vorn {

class AudioClip;

// How a voice is played; sources send it on Play and whenever a value changes.
struct VoiceSettings {
  float volume = 1.0f;
  float pitch = 1.0f;         // playback rate; 0 holds the voice where it is
  float spatialBlend = 0.0f;  // 0 plays flat (2D); positional mixing is not done here
  int priority = 128;         // 0 most important, 256 least; decides who loses a voice
  bool loop = false;
  bool mute = false;
};

class AudioOutput {
 public:
  using VoiceId = std::uint64_t;  // 0 is never a voice

  virtual ~AudioOutput() = default;
  virtual int sampleRate() const = 0;
  virtual int channels() const = 0;

  // Main thread. Play returns 0 when the clip has no samples or every voice is taken by
  // voices that matter more.
  virtual VoiceId Play(const AudioClip& clip, const VoiceSettings& settings) = 0;
  virtual void Update(VoiceId voice, const VoiceSettings& settings) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) = 0;
  // A stream in the output's own format; the caller closes it when done.
  virtual std::shared_ptr<AudioStream> OpenStream(std::string name) = 0;
  // Main thread, any number of times per frame: an output without a device of its own mixes
  // up to the engine clock here.
  virtual void Pump() {}
};

}  // namespace vorn
