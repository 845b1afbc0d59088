#pragma once
// What the movie training gives the telemetry recorder: the picture whose luminance is
// measured, the breathing phase, its part of every packet's context, and which of its targets
// a gaze ray falls on. The training implements it; the recorder only reads through it, so the
// telemetry does not depend on the training, nor on the chroma video behind it.
#include "telemetry/pico_headset_telemetry.hpp"
#include "vorn/core/math.hpp"

namespace vorn {
class Node;
class Texture;
}  // namespace vorn

namespace vantrel {

class TelemetrySource {
 public:
  // The texture the main movie is decoded into; null until the movie is prepared.
  virtual const vorn::Texture* TelemetryTexture() const = 0;
  // The breathing guide's last phase (0..3, -1 before the first) while the guide is shown,
  // else 255.
  virtual int TelemetryBreathingPhase() const = 0;
  // Fills the training's fields of a packet's context: projection, the main movie's hash,
  // time, frame and playing state, the breathing phase and ball, the chroma video's fields.
  virtual void FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const = 0;
  // The target bits (telemetry_record::kAoiChromaScreen, kAoiBreathingBall) of a ray in world
  // space; `direction` has unit length.
  virtual int TelemetryTargets(const vorn::Vector3& origin, const vorn::Vector3& direction) const = 0;

 protected:
  ~TelemetrySource() = default;
};

// Whether a ray passes through the breathing ball: false without a ball or while it is not
// active; else the ray's closest approach in front of the origin lies within half the ball's
// larger world scale (x or y) of its centre. `direction` has unit length.
bool GazeThroughBall(const vorn::Vector3& origin, const vorn::Vector3& direction, const vorn::Node* ball);

}  // namespace vantrel
