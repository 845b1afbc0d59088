#pragma once
// Ready-made shapes, built as the classic engine builds them: a node with a MeshFilter holding
// the shared built-in mesh, a MeshRenderer with the default material, and a collider.
//   Quad    1 x 1 in the local x-y plane, facing -z (its front is seen looking along +z);
//           MeshCollider.
//   Sphere  radius 0.5 (mesh name "Sphere"); SphereCollider.
//   Cube    1 x 1 x 1; BoxCollider.
// The shared meshes and the default material belong to the engine; do not destroy them.
#include <memory>
#include <string>

namespace vorn {

class Engine;
class Material;
class Mesh;
class Node;
class Scene;

enum class PrimitiveType { Sphere, Cube, Quad };

// A new root node of `scene`.
Node& CreatePrimitive(Scene& scene, PrimitiveType type, std::string name = {});
// Makes an existing node the shape (scene files build their nodes first); `collider` false
// leaves the collider out.
void AddPrimitive(Node& node, PrimitiveType type, bool collider = true);

// The engine's built-in shapes and the material primitives start with.
class Primitives {
 public:
  explicit Primitives(Engine& engine);
  ~Primitives();
  static Primitives& Of(Engine& engine);

  Mesh& mesh(PrimitiveType type) const;
  // White, "Standard" shader, named "Default-Material".
  Material& defaultMaterial() const { return *defaultMaterial_; }

 private:
  std::unique_ptr<Mesh> quad_, sphere_, cube_;
  std::unique_ptr<Material> defaultMaterial_;
};

}  // namespace vorn
