#pragma once
// Spoken breathing prompts: "inhale" at the start of each inhale and "exhale" at the start of
// each exhale, in the interface language, from the clips "Breathing/Inhale" and
// "Breathing/Exhale" + the capitalised language code ("Breathing/InhaleHe"). A language
// without both clips stays silent (with a warning). After the application resumes, the phase
// already running is not announced; stopped prompts stay off for the rest of the scene.
#include "vorn/audio/audio_clip.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/core/component.hpp"

namespace vantrel::pico {

// Decides when a prompt is due.
class PicoBreathingVoiceGate {
 public:
  bool Enabled = false;

  // The prompt due now: 0 (inhale), 2 (exhale) or -1 (none).
  int Observe(int phase);
  void SetPaused(bool value);

 private:
  bool paused = false;
  bool primeAfterResume = false;
  int previous = -1;
};

class PicoBreathingVoice final : public vorn::Component {
 public:
  // Once, right after adding the component; false creates nothing and never speaks.
  void Initialize(bool enabledBySettings);
  // Every time the breathing guide runs.
  void ObservePhase(int phase);
  // Silences the voice for good.
  void StopPrompts();

 protected:
  void OnApplicationPause(bool paused) override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  vorn::Handle<vorn::AudioSource> sound;
  vorn::Handle<vorn::AudioClip> inhale;
  vorn::Handle<vorn::AudioClip> exhale;
  PicoBreathingVoiceGate gate;
};

}  // namespace vantrel::pico
