#pragma once
// Hands a mesh to the node's MeshRenderer (and to a MeshCollider that has none of its own).
#include "vorn/core/component.hpp"
#include "vorn/render/mesh.hpp"

namespace vorn {

class MeshFilter final : public Component {
 public:
  // The mesh as assigned (shared, not copied); null when none or destroyed.
  Mesh* mesh() const { return mesh_.get(); }
  void SetMesh(Mesh* mesh) { mesh_ = mesh; }

 private:
  Handle<Mesh> mesh_;
};

}  // namespace vorn
