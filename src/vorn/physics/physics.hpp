#pragma once
// Ray tests against every enabled collider on an active node of a scene.
#include <limits>
#include <vector>

#include "vorn/physics/ray.hpp"
#include "vorn/physics/raycast_hit.hpp"

namespace vorn {

class Scene;

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit within `maxDistance`; on equal distances the collider met first in scene
  // order wins.
  static bool Raycast(const Scene& scene, const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity);
  // Every collider the ray meets within `maxDistance`, in scene order (not sorted by distance).
  static std::vector<RaycastHit> RaycastAll(const Scene& scene, const Ray& ray, float maxDistance = kInfinity);
};

}  // namespace vorn
