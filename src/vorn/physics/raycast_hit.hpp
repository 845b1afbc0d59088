#pragma once
// Where a ray met a collider.
#include "vorn/core/math.hpp"
#include "vorn/core/object.hpp"

namespace vorn {

class Collider;

struct RaycastHit {
  Vector3 point{0};
  // Unit normal of the surface at the point, facing the ray's origin side.
  Vector3 normal{0};
  // Along the ray, in scene units.
  float distance = 0;
  Handle<Collider> collider;
};

}  // namespace vorn
