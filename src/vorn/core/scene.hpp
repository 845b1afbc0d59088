#pragma once
// A scene owns its root nodes. Walks are depth first in child order, roots in creation
// order, so every lookup has a stable order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vorn/core/node.hpp"

namespace vorn {

class Engine;
class Material;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return engine_; }
  const std::string& name() const { return name_; }

  Node& CreateNode(std::string name, Node* parent = nullptr);
  std::span<const std::unique_ptr<Node>> roots() const { return roots_; }

  // First active node with this exact name, or null.
  Node* Find(std::string_view name) const;
  // Every node (active or not) there was when the walk began and still is, parents before children.
  void ForEachNode(const std::function<void(Node&)>& visit) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& root : roots_)
      if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& root : roots_) root->GetComponentsInChildren(out, includeInactive);
    return out;
  }

  // The sky drawn behind everything when a camera clears to sky.
  Handle<Material> skybox;

 private:
  friend class Node;
  friend class Engine;
  std::unique_ptr<Node> DetachRoot(Node& root);
  void AdoptRoot(std::unique_ptr<Node> root, int index = -1);

  Engine& engine_;
  std::string name_;
  std::vector<std::unique_ptr<Node>> roots_;
};

}  // namespace vorn
