#pragma once
// Base of the ray-test shapes. Each shape is defined in its node's local space and follows the
// node's full transform, rotated and non-uniformly scaled parents included: the ray is carried
// into local space, so what is hit is exactly the transformed shape. A ray starting inside a
// shape does not hit it, as with the classic engine's physics.
#include "vorn/core/component.hpp"
#include "vorn/physics/bounds.hpp"
#include "vorn/physics/ray.hpp"
#include "vorn/physics/raycast_hit.hpp"

namespace vorn {

class Collider : public Component {
 public:
  // Tests this collider alone. False when it is disabled, its node inactive, or the nearest
  // meeting point lies beyond `maxDistance` (a hit exactly at it counts).
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  // World-space box around the shape.
  virtual Bounds bounds() const = 0;

 protected:
  // The ray in local space: `direction` is not of unit length, and `t` counts in world units
  // along the world ray. Fills the nearest t in [0, maxT] and the local surface normal.
  virtual bool RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                            Vector3& localNormal) const = 0;
};

}  // namespace vorn
