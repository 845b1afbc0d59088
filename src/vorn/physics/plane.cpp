#include "vorn/physics/plane.hpp"

#include <cmath>

namespace vorn {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = math::Dot(ray.direction, normal_);
  const float toPlane = -GetDistanceToPoint(ray.origin);
  if (std::abs(along) < 1e-7f) {
    enter = 0;
    return false;
  }
  enter = toPlane / along;
  return enter > 0;
}

}  // namespace vorn
