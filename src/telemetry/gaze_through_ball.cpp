#include <algorithm>

#include "telemetry/telemetry_source.hpp"
#include "vorn/core/node.hpp"

namespace vantrel {

bool GazeThroughBall(const vorn::Vector3& origin, const vorn::Vector3& direction, const vorn::Node* ball) {
  if (!ball || !ball->activeInHierarchy()) return false;
  const vorn::Vector3 toCentre = ball->position() - origin;
  const vorn::Vector3 scale = ball->lossyScale();
  const float radius = 0.5f * std::max(scale.x, scale.y);
  const float along = glm::dot(direction, toCentre);
  if (!(along > 0)) return false;  // the ball is behind the eye
  const vorn::Vector3 miss = toCentre - direction * along;
  return glm::dot(miss, miss) <= radius * radius;
}

}  // namespace vantrel
