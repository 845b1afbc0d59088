#pragma once
// The output for runs without a sound device (headless sessions, tests): it mixes like a
// device would, paced by the engine clock instead of a sound card, throws the sound away and
// keeps a record of what played.
#include <string>
#include <vector>

#include "vorn/audio/audio_mixer.hpp"
#include "vorn/core/clock.hpp"

namespace vorn {

class SilentAudioOutput final : public AudioMixer {
 public:
  struct Played {
    std::string clip;
    VoiceSettings settings;
    double at;      // clock seconds
    bool started;   // false when no voice was free for it
  };
  struct StreamRecord {
    std::string name;
    std::uint64_t framesPlayed;
    float peak;
  };

  explicit SilentAudioOutput(const Clock& clock, int sampleRate = 48000, int channels = 2);

  VoiceId Play(const AudioClip& clip, const VoiceSettings& settings) override;
  bool IsPlaying(VoiceId voice) override;
  std::shared_ptr<AudioStream> OpenStream(std::string name) override;
  void Pump() override;

  const std::vector<Played>& played() const { return played_; }
  // The loudest sample of the mix since the start or the last ResetPeak.
  float peak() const { return peak_; }
  void ResetPeak() { peak_ = 0.0f; }
  // Every stream opened so far, with what the mixer took from it.
  std::vector<StreamRecord> streams() const;

 private:
  const Clock& clock_;
  const double start_;
  std::uint64_t renderedFrames_ = 0;
  float peak_ = 0.0f;
  std::vector<float> scratch_;
  std::vector<Played> played_;
  std::vector<std::shared_ptr<AudioStream>> opened_;
};

}  // namespace vorn
