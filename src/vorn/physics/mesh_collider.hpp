#pragma once
// The triangles of a mesh in local space. Triangles are one-sided, as with the classic engine:
// a ray meets only their front (the side they are clockwise from), so a quad is not hit from
// behind. Without a mesh of its own it uses the mesh of the node's MeshFilter.
#include "vorn/physics/collider.hpp"
#include "vorn/render/mesh.hpp"

namespace vorn {

class MeshCollider final : public Collider {
 public:
  Mesh* sharedMesh() const;
  void SetSharedMesh(Mesh* mesh) { mesh_ = mesh; }

  Bounds bounds() const override;

 protected:
  bool RaycastLocal(const Vector3& origin, const Vector3& direction, float maxT, float& t,
                    Vector3& localNormal) const override;

 private:
  Handle<Mesh> mesh_;
};

}  // namespace vorn
