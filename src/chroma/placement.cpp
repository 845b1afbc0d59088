// Where the screen stands, how a drag moves it, and what telemetry reads of it.
#include <cmath>

#include "chroma/pico_chroma_video.hpp"
#include "telemetry/telemetry_hash.hpp"

namespace vantrel::pico {

using vorn::Vector3;

vorn::Quaternion PicoChromaVideo::AnchorRotation() const { return vorn::math::LookRotation(anchorForward, vorn::math::Up()); }

void PicoChromaVideo::PositionScreen() {
  if (!screen || !anchorCaptured) return;
  // Facing a person standing at the anchor: the quad's front is seen looking along anchorForward.
  screen->SetPositionAndRotation(anchorOrigin + anchorForward * distance + userOffset, AnchorRotation());
}

Vector3 PicoChromaVideo::GetLayoutOffset() const { return vorn::math::Inverse(AnchorRotation()) * userOffset; }

void PicoChromaVideo::RestoreLayoutOffset(const Vector3& offset) {
  userOffset = AnchorRotation() * offset;
  PositionScreen();
}

void PicoChromaVideo::MoveScreen(const Vector3& position) {
  if (!screen) return;
  // Only the displacement changes; the LF/HF distance keeps acting on top of it.
  userOffset += position - screen->position();
  PositionScreen();
}

void PicoChromaVideo::FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const {
  context.extraHash = TelemetryHash(observed);
  context.extraVisible = screen && screen->activeInHierarchy() && frameReady;
  if (player) {
    context.extraTime = player->time();
    context.extraFrame = player->frame();
    context.extraPlaying = player->isPlaying();
  }
  if (screen) {
    context.extraPosition = screen->position();
    context.extraRotation = screen->rotation();
    context.extraScale = screen->lossyScale();
  }
}

bool PicoChromaVideo::TelemetryRayHit(const Vector3& origin, const Vector3& direction) const {
  if (!screen || !screen->activeInHierarchy() || !frameReady) return false;
  const Vector3 normal = screen->forward();
  const float facing = vorn::math::Dot(direction, normal);
  if (std::abs(facing) < 1e-6f) return false;  // along the screen's plane
  const float along = vorn::math::Dot(screen->position() - origin, normal) / facing;
  if (!(along >= 0)) return false;
  const Vector3 local = screen->InverseTransformPoint(origin + direction * along);
  return std::abs(local.x) <= 0.5f && std::abs(local.y) <= 0.5f;
}

}  // namespace vantrel::pico
