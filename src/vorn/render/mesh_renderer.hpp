#pragma once
// Draws the mesh of the node's MeshFilter with its materials.
#include "vorn/render/mesh.hpp"
#include "vorn/render/renderable.hpp"

namespace vorn {

class MeshRenderer final : public Renderable {
 public:
  // The mesh of the node's filter, or null.
  Mesh* mesh() const;
  // The mesh's local bounds carried into world space; a zero box at the node without a mesh.
  Bounds bounds() const override;
  Bounds boundsAt(const Matrix4& localToWorld) const override;
};

}  // namespace vorn
