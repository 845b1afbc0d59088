#pragma once
// Base of everything drawn (mesh renderers, line renderers): materials, enabled flag (the
// component's), sorting order within a queue, and world bounds.
#include <span>
#include <vector>

#include "vorn/core/component.hpp"
#include "vorn/physics/bounds.hpp"
#include "vorn/render/material.hpp"

namespace vorn {

class Engine;

class Renderable : public Component {
 public:
  // The first material; null when none.
  Material* sharedMaterial() const;
  void SetSharedMaterial(Material* material);
  std::span<const Handle<Material>> sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::span<Material* const> materials);

  // This renderer's own copy of its first material, made on first use (an engine asset named
  // after the original + " (Instance)") and destroyed with the renderer. Null without a material.
  Material* material();

  // Within one render queue, higher orders draw later.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  bool castShadows() const { return castShadows_; }
  void SetCastShadows(bool cast) { castShadows_ = cast; }
  bool receiveShadows() const { return receiveShadows_; }
  void SetReceiveShadows(bool receive) { receiveShadows_ = receive; }

  // World-space box around what is drawn.
  virtual Bounds bounds() const = 0;
  // The same with the node's local-to-world matrix given, for a caller that works the matrices
  // of many renderers out at once (a zero box at the matrix's origin where bounds() gives one
  // at the node's position).
  virtual Bounds boundsAt(const Matrix4& localToWorld) const = 0;

  ~Renderable() override;

 private:
  void DropInstance();

  std::vector<Handle<Material>> materials_;
  Handle<Material> instance_;
  Engine* instanceOwner_ = nullptr;
  int sortingOrder_ = 0;
  bool castShadows_ = true;
  bool receiveShadows_ = true;
};

}  // namespace vorn
