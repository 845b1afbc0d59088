#pragma once
// A ray with a unit direction: distances along it are in scene units.
#include "vorn/core/math.hpp"

namespace vorn {

struct Ray {
  Ray() = default;
  // The direction is normalised; a zero direction stays zero and hits nothing.
  Ray(const Vector3& origin, const Vector3& direction) : origin(origin), direction(math::Normalized(direction)) {}

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }

  Vector3 origin{0};
  Vector3 direction{0, 0, 1};
};

}  // namespace vorn
