#include "vorn/physics/sphere_collider.hpp"

#include <cmath>

#include "vorn/core/node.hpp"

namespace vorn {

Bounds SphereCollider::bounds() const {
  return Bounds(center_, Vector3(2 * std::abs(radius_))).Transformed(node().localToWorldMatrix());
}

bool SphereCollider::RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                                  Vector3& localNormal) const {
  // |o + t d - c|^2 = r^2 with a non-unit d: a t^2 + 2 b t + c = 0.
  const Vector3 oc = origin - center_;
  const float a = math::Dot(direction, direction);
  const float b = math::Dot(oc, direction);
  const float c = math::Dot(oc, oc) - radius_ * radius_;
  if (a <= 0 || c <= 0) return false;  // degenerate ray, or origin inside
  const float discriminant = b * b - a * c;
  if (discriminant < 0) return false;
  const float nearT = (-b - std::sqrt(discriminant)) / a;
  if (nearT < 0 || nearT > maxT) return false;
  t = nearT;
  localNormal = math::Normalized(origin + direction * nearT - center_);
  return true;
}

}  // namespace vorn
