#include "vorn/physics/collider.hpp"

#include <glm/gtc/matrix_inverse.hpp>

#include "vorn/core/node.hpp"

namespace vorn {

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!IsActiveAndEnabled() || maxDistance < 0 || ray.direction == Vector3(0)) return false;
  const Matrix4 toLocal = node().worldToLocalMatrix();
  const Vector3 origin = Vector3(toLocal * Vector4(ray.origin, 1.0f));
  const Vector3 direction = Vector3(toLocal * Vector4(ray.direction, 0.0f));
  float t = 0;
  Vector3 localNormal(0);
  if (!RaycastLocal(origin, direction, maxDistance, t, localNormal)) return false;
  // Normals go to world space by the inverse transpose, which keeps them perpendicular under
  // non-uniform scale.
  const glm::mat3 normalMatrix = glm::transpose(glm::mat3(toLocal));
  hit.point = ray.GetPoint(t);
  hit.normal = math::Normalized(normalMatrix * localNormal);
  hit.distance = t;
  hit.collider = const_cast<Collider*>(this);
  return true;
}

}  // namespace vorn
