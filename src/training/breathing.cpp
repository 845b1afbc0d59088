// The breathing guide: a sphere that grows while the person breathes in, stays large while they
// hold, shrinks while they breathe out and stays small while they hold again, with the phase's
// caption; its clock starts at the movie's first frame.
#include <algorithm>
#include <array>
#include <cmath>

#include "training/pico_breathing_voice.hpp"
#include "training/pico_panoramic_training.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::pico {

namespace {

constexpr float kSmallest = 0.28f;
constexpr float kLargest = 0.82f;

struct PhaseCaption {
  std::string_view english, hebrew;
};
constexpr std::array<PhaseCaption, 4> kCaptions{{{"Inhale", "שאיפה"}, {"Hold", "המתן"}, {"Exhale", "נשיפה"}, {"Hold", "המתן"}}};

}  // namespace

int PicoPanoramicTraining::BreathingPhase(float elapsed, float inhale, float holdIn, float exhale, float holdOut,
                                          float& expansion) {
  const float i = std::max(0.5f, inhale);
  const float e = std::max(0.5f, exhale);
  const float hi = std::max(0.0f, holdIn);
  const float ho = std::max(0.0f, holdOut);
  const float cycle = i + hi + e + ho;
  const float t = elapsed - std::floor(elapsed / cycle) * cycle;
  if (t < i) {
    expansion = t / i;
    return 0;
  }
  if (t < i + hi) {
    expansion = 1;
    return 1;
  }
  if (t < i + hi + e) {
    expansion = 1 - (t - i - hi) / e;
    return 2;
  }
  expansion = 0;
  return 3;
}

void PicoPanoramicTraining::UpdateBreathingGuide() {
  if (!showBreathing || !breathingBall || !movieHasFrame || movieFailed || leaving || systemHomeRequested) return;
  const float nowSeconds = engine().time().unscaledTime();
  if (!breathingClockStarted) {
    // The pattern starts with an inhale at the movie's first frame.
    breathingStarted = nowSeconds;
    breathingClockStarted = true;
  }
  float expansion = 0;
  const int phase = BreathingPhase(nowSeconds - breathingStarted, inhaleSeconds, holdInSeconds, exhaleSeconds,
                                   holdOutSeconds, expansion);
  breathingBall->SetLocalScale(vorn::Vector3(kSmallest + (kLargest - kSmallest) * expansion));
  if (breathingVoice) breathingVoice->ObservePhase(phase);
  if (phase != lastBreathingPhase) {
    lastBreathingPhase = phase;
    const PhaseCaption& caption = kCaptions[static_cast<std::size_t>(phase)];
    breathingCaption->SetText(Label(caption.english, caption.hebrew));
  }
}

}  // namespace vantrel::pico
