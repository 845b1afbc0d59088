/*
 * Turns the stream of breathing phases into spoken prompts. ObservePhase passes each phase to the
 * gate, which lets through only changes into inhale or exhale, and the matching clip then plays on
 * one shared source. Until Initialize has run the gate is off, so earlier phases stay silent.
 */
#include "training/pico_breathing_voice.hpp"

#include <string>

#include "text/pico_localization.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::pico {

int PicoBreathingVoiceGate::Observe(int phase) {
  if (paused) return -1;
  // The phase running at resume is only remembered: pausing in 0 and resuming in 2 says nothing,
  // and the next 0 is spoken.
  if (primeAfterResume) {
    previous = phase;
    primeAfterResume = false;
    return -1;
  }
  if (phase == previous) return -1;
  previous = phase;
  if (!Enabled) return -1;
  // Holds are changes without a prompt: starting fresh, phases 0, 0, 1, 2 give 0, -1, -1, 2.
  return phase == 0 || phase == 2 ? phase : -1;
}

void PicoBreathingVoiceGate::SetPaused(bool value) {
  // Armed only by a real resume; a false while already running must not swallow the next prompt.
  if (paused && !value) primeAfterResume = true;
  paused = value;
}

void PicoBreathingVoice::Initialize(bool enabledBySettings) {
  gate.Enabled = enabledBySettings;
  if (!enabledBySettings) return;
  std::string language = PicoLocalization::Normalize(PicoLocalization::Language);
  // Language codes are ASCII, so capitalising needs no locale.
  if (!language.empty() && language[0] >= 'a' && language[0] <= 'z') language[0] = static_cast<char>(language[0] - 'a' + 'A');
  inhale = vorn::AudioClip::Load(engine(), "Breathing/Inhale" + language);
  exhale = vorn::AudioClip::Load(engine(), "Breathing/Exhale" + language);
  // One missing clip silences both, and the early return leaves `sound` null, which the other
  // methods test for.
  if (!inhale || !exhale) {
    engine().console().LogWarning("[PicoBreathingVoice] Selected-language clips unavailable; prompts disabled");
    gate.Enabled = false;
    return;
  }
  // So the first prompt starts without delay.
  inhale->LoadAudioData();
  exhale->LoadAudioData();
  auto& source = node().AddComponent<vorn::AudioSource>();
  source.playOnAwake = false;
  source.loop = false;
  source.spatialBlend = 0;
  source.volume = 0.8f;
  source.priority = 80;
  sound = &source;
}

void PicoBreathingVoice::ObservePhase(int phase) {
  const int prompt = gate.Observe(phase);
  if (prompt < 0 || !sound) return;
  sound->Stop();
  sound->clip = prompt == 2 ? exhale : inhale;
  sound->pitch = 1;
  sound->Play();
  engine().console().Log(prompt == 2 ? "[PicoBreathingVoice] Exhale" : "[PicoBreathingVoice] Inhale");
}

void PicoBreathingVoice::StopPrompts() {
  gate.Enabled = false;
  if (sound) sound->Stop();
}

void PicoBreathingVoice::OnApplicationPause(bool paused) {
  gate.SetPaused(paused);
  if (paused && sound) sound->Stop();
}

void PicoBreathingVoice::OnDisable() { StopPrompts(); }

void PicoBreathingVoice::OnDestroy() {
  StopPrompts();
  // The clips were loaded for this scene alone.
  for (auto* clip : {inhale.get(), exhale.get()})
    if (clip) engine().Destroy(*clip);
}

}  // namespace vantrel::pico
