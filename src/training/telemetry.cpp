// What the headset telemetry reads from the training: the movie picture, the breathing phase,
// the training's part of each packet's context and the targets a gaze ray falls on.
#include "chroma/pico_chroma_video.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_context.hpp"
#include "training/pico_panoramic_training.hpp"

namespace vantrel::pico {

const vorn::Texture* PicoPanoramicTraining::TelemetryTexture() const { return texture.get(); }

int PicoPanoramicTraining::TelemetryBreathingPhase() const {
  return showBreathing ? lastBreathingPhase : telemetry_record::kBreathingPhaseNone;
}

void PicoPanoramicTraining::FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const {
  context.projection = requestedProjection;
  if (video) {
    // The address as the host named it: a device path is the same on every headset, where the
    // file it maps to here is not.
    context.mainHash = movieHash;
    context.mainTime = video->time();
    context.mainFrame = video->frame();
    context.mainPlaying = video->isPlaying();
  }
  context.breathingPhase = TelemetryBreathingPhase();
  if (breathingBall) {
    context.breathingPosition = breathingBall->position();
    context.breathingScale = breathingBall->lossyScale();
  }
  if (sessionVideo) sessionVideo->FillTelemetryContext(context);
}

int PicoPanoramicTraining::TelemetryTargets(const vorn::Vector3& origin, const vorn::Vector3& direction) const {
  int targets = 0;
  if (sessionVideo && sessionVideo->TelemetryRayHit(origin, direction)) targets |= telemetry_record::kAoiChromaScreen;
  if (showBreathing && GazeThroughBall(origin, direction, breathingBall.get())) targets |= telemetry_record::kAoiBreathingBall;
  return targets;
}

}  // namespace vantrel::pico
