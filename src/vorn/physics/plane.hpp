#pragma once
// A plane: the points p with dot(normal, p) + distance = 0; the normal is of unit length.
#include "vorn/core/math.hpp"
#include "vorn/physics/ray.hpp"

namespace vorn {

class Plane {
 public:
  Plane() = default;
  Plane(const Vector3& normal, float distance) : normal_(math::Normalized(normal)), distance_(distance) {}
  Plane(const Vector3& normal, const Vector3& point)
      : normal_(math::Normalized(normal)), distance_(-math::Dot(normal_, point)) {}

  const Vector3& normal() const { return normal_; }
  float distance() const { return distance_; }

  // Signed: positive on the side the normal points to.
  float GetDistanceToPoint(const Vector3& point) const { return math::Dot(normal_, point) + distance_; }

  // True when the ray meets the plane in front of its origin; `enter` is the distance along the
  // ray (negative when the plane lies behind, 0 when the ray runs parallel to it).
  bool Raycast(const Ray& ray, float& enter) const;

 private:
  Vector3 normal_{0, 1, 0};
  float distance_ = 0;
};

}  // namespace vorn
