#include "vorn/render/camera.hpp"

#include "vorn/core/scene.hpp"

namespace vorn {

namespace {
// Walks active nodes only, without the allocation of FindObjectsOfType: this runs per frame.
Camera* FindMain(const Node& node) {
  if (!node.activeSelf()) return nullptr;
  if (node.tag() == "MainCamera")
    for (const auto& c : node.components())
      if (auto* camera = dynamic_cast<Camera*>(c.get()); camera && camera->enabled())
        return camera;
  for (const auto& child : node.children())
    if (Camera* camera = FindMain(*child)) return camera;
  return nullptr;
}
}  // namespace

Camera* Camera::main(const Scene& scene) {
  for (const auto& root : scene.roots())
    if (Camera* camera = FindMain(*root)) return camera;
  return nullptr;
}

}  // namespace vorn
