#pragma once
// The software mixer behind every output backend: voices (clips with volume, pitch and loop,
// resampled to the device rate) and streams, summed into the device's interleaved floats.
#include <mutex>
#include <vector>

#include "vorn/audio/audio_output.hpp"
#include "vorn/audio/wav.hpp"

namespace vorn {

class AudioMixer : public AudioOutput {
 public:
  static constexpr int kMaximumVoices = 32;
  static constexpr double kStreamSeconds = 2.0;  // room a stream's producer may run ahead

  AudioMixer(int sampleRate, int channels);

  int sampleRate() const override { return sampleRate_; }
  int channels() const override { return channels_; }
  VoiceId Play(const AudioClip& clip, const VoiceSettings& settings) override;
  void Update(VoiceId voice, const VoiceSettings& settings) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) override;
  std::shared_ptr<AudioStream> OpenStream(std::string name) override;

  // Any thread (a device callback): overwrites `out` with the next out.size() / channels frames.
  void Render(std::span<float> out);

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<const PcmAudio> audio;
    VoiceSettings settings;
    double position;  // in the clip's frames
  };
  void MixVoice(Voice& voice, std::span<float> out, bool& finished) const;

  const int sampleRate_;
  const int channels_;
  // Guards voices and streams between the main thread and the device's callback thread.
  std::mutex mutex_;
  std::vector<Voice> voices_;
  std::vector<std::shared_ptr<AudioStream>> streams_;
  VoiceId nextId_ = 1;
};

}  // namespace vorn
