#include "chroma/chroma_placement.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::pico::PicoChromaPlacement {

vorn::Vector3 ElevatedForward(const vorn::Vector3& forward) {
  // cos and sin of 22.5 degrees.
  return HorizontalForward(forward) * 0.9238795f + vorn::math::Up() * 0.38268346f;
}

bool ValidRatio(double ratio) { return std::isfinite(ratio) && ratio >= 0; }

float DistanceForRatio(double ratio) {
  if (!ValidRatio(ratio)) return FarDistance;
  const float closeness = static_cast<float>(std::min(ratio / MaximumRatio, 1.0));
  return FarDistance + (NearDistance - FarDistance) * closeness;
}

float StepDistance(float current, float target, float deltaSeconds) {
  return vorn::math::MoveTowards(current, target, MetresPerSecond * std::clamp(deltaSeconds, 0.0f, 0.1f));
}

}  // namespace vantrel::pico::PicoChromaPlacement
