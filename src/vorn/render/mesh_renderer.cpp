#include "vorn/render/mesh_renderer.hpp"

#include "vorn/core/node.hpp"
#include "vorn/render/mesh_filter.hpp"

namespace vorn {

Mesh* MeshRenderer::mesh() const {
  const MeshFilter* filter = node().GetComponent<MeshFilter>();
  return filter ? filter->mesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
  const Mesh* m = mesh();
  if (!m) return Bounds(node().position(), Vector3(0));
  return m->bounds().Transformed(node().localToWorldMatrix());
}

Bounds MeshRenderer::boundsAt(const Matrix4& localToWorld) const {
  const Mesh* m = mesh();
  return m ? m->bounds().Transformed(localToWorld) : Bounds(Vector3(localToWorld[3]), Vector3(0));
}

}  // namespace vorn
