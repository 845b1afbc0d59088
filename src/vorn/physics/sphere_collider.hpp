#pragma once
// A sphere in local space (under a non-uniform scale it is the scaled ellipsoid).
#include "vorn/physics/collider.hpp"

namespace vorn {

class SphereCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& center) { center_ = center; }
  float radius() const { return radius_; }

  Bounds bounds() const override;

 protected:
  bool RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                    Vector3& localNormal) const override;

 private:
  Vector3 center_{0};
  float radius_ = 0.5f;
};

}  // namespace vorn
