#include "vorn/physics/box_collider.hpp"

#include <cmath>

#include "vorn/core/node.hpp"

namespace vorn {

Bounds BoxCollider::bounds() const { return Bounds(center_, glm::abs(size_)).Transformed(node().localToWorldMatrix()); }

bool BoxCollider::RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                               Vector3& localNormal) const {
  const Vector3 half = glm::abs(size_) * 0.5f;
  const Vector3 lo = center_ - half, hi = center_ + half;
  float enter = 0, exit = 0;
  if (!geometry::RayBoxSlabs(origin, direction, lo, hi, enter, exit)) return false;
  if (enter < 0 || enter > maxT) return false;  // inside the box, or too far
  // The face entered is the one whose slab was entered last.
  const Vector3 p = origin + direction * enter;
  int axis = 0;
  float best = -1;
  for (int a = 0; a < 3; ++a) {
    if (half[a] <= 0) continue;
    const float closeness = std::abs(p[a] - center_[a]) / half[a];
    if (closeness > best) {
      best = closeness;
      axis = a;
    }
  }
  localNormal = Vector3(0);
  localNormal[axis] = p[axis] >= center_[axis] ? 1.0f : -1.0f;
  t = enter;
  return true;
}

}  // namespace vorn
