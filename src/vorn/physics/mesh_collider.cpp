#include "vorn/physics/mesh_collider.hpp"

#include <cmath>

#include "vorn/core/node.hpp"
#include "vorn/render/mesh_filter.hpp"

namespace vorn {

Mesh* MeshCollider::sharedMesh() const {
  if (Mesh* own = mesh_.get()) return own;
  const MeshFilter* filter = node().GetComponent<MeshFilter>();
  return filter ? filter->mesh() : nullptr;
}

Bounds MeshCollider::bounds() const {
  const Mesh* mesh = sharedMesh();
  if (!mesh) return Bounds(node().position(), Vector3(0));
  return mesh->bounds().Transformed(node().localToWorldMatrix());
}

bool MeshCollider::RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                                Vector3& localNormal) const {
  const Mesh* mesh = sharedMesh();
  if (!mesh) return false;
  // A mirroring transform turns clockwise into counter-clockwise.
  const bool mirrored = glm::determinant(glm::mat3(node().localToWorldMatrix())) < 0;
  const auto vertices = mesh->vertices();
  const auto triangles = mesh->triangles();
  bool found = false;
  float best = maxT;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector3& a = vertices[static_cast<size_t>(triangles[i])];
    const Vector3& b = vertices[static_cast<size_t>(triangles[i + 1])];
    const Vector3& c = vertices[static_cast<size_t>(triangles[i + 2])];
    const Vector3 ab = b - a, ac = c - a;
    // Clockwise seen from the front in a left-handed frame: the front normal is ab x ac.
    Vector3 front = math::Cross(ab, ac);
    if (mirrored) front = -front;
    if (math::Dot(front, direction) >= 0) continue;  // back face or edge-on
    // Moller-Trumbore.
    const Vector3 p = math::Cross(direction, ac);
    const float det = math::Dot(ab, p);
    if (std::abs(det) < 1e-12f) continue;
    const float inv = 1.0f / det;
    const Vector3 s = origin - a;
    const float u = math::Dot(s, p) * inv;
    if (u < 0 || u > 1) continue;
    const Vector3 q = math::Cross(s, ab);
    const float v = math::Dot(direction, q) * inv;
    if (v < 0 || u + v > 1) continue;
    const float hitT = math::Dot(ac, q) * inv;
    if (hitT < 0 || hitT > best) continue;
    best = hitT;
    localNormal = math::Normalized(front);
    found = true;
  }
  if (found) t = best;
  return found;
}

}  // namespace vorn
