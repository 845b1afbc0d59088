#pragma once
// A box in local space.
#include "vorn/physics/collider.hpp"

namespace vorn {

class BoxCollider final : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void SetCenter(const Vector3& center) { center_ = center; }
  const Vector3& size() const { return size_; }
  void SetSize(const Vector3& size) { size_ = size; }

  Bounds bounds() const override;

 protected:
  bool RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                    Vector3& localNormal) const override;

 private:
  Vector3 center_{0};
  Vector3 size_{1};
};

}  // namespace vorn
