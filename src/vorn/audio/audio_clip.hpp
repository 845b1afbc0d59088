#pragma once
// A sound loaded from a WAV resource ("Breathing/InhaleEn" finds Breathing/InhaleEn.wav).
// Prompt-sized clips are decoded whole when loaded, so a first Play never waits on the disk.
#include <memory>
#include <string>
#include <string_view>

#include "vorn/audio/wav.hpp"
#include "vorn/core/object.hpp"

namespace vorn {

class Engine;

class AudioClip final : public Object {
 public:
  AudioClip(std::string name, PcmAudio audio);

  // An engine-owned clip, or null when the resource is missing or unreadable (then a warning
  // says which file and what is wrong).
  static AudioClip* Load(Engine& engine, std::string_view path);

  int channels() const { return audio_->channels; }
  int frequency() const { return audio_->sampleRate; }
  int samples() const { return static_cast<int>(audio_->frames()); }
  float length() const { return frequency() > 0 ? static_cast<float>(samples()) / static_cast<float>(frequency()) : 0; }
  // The data is in memory from the start; kept for callers that ask for it explicitly.
  bool LoadAudioData() const { return true; }

  // Shared with the voices that play it, so destroying a playing clip leaves nothing dangling.
  const std::shared_ptr<const PcmAudio>& pcm() const { return audio_; }

 private:
  std::shared_ptr<const PcmAudio> audio_;
};

}  // namespace vorn
