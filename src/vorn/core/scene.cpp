#include "vorn/core/scene.hpp"

#include <algorithm>

#include "vorn/core/engine.hpp"

namespace vorn {

Scene::Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}
Scene::~Scene() = default;

Node& Scene::CreateNode(std::string name, Node* parent) {
  auto owned = std::unique_ptr<Node>(new Node(*this, std::move(name)));
  Node& node = *owned;
  if (parent) {
    node.parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  return node;
}

namespace {
Node* FindActive(Node& node, std::string_view name) {
  if (!node.activeSelf()) return nullptr;
  if (node.name() == name) return &node;
  for (const auto& child : node.children())
    if (Node* found = FindActive(*child, name)) return found;
  return nullptr;
}
void CollectNodes(Node& node, std::vector<Handle<Node>>& out) {
  out.emplace_back(node);
  for (const auto& child : node.children()) CollectNodes(*child, out);
}
}  // namespace

Node* Scene::Find(std::string_view name) const {
  for (const auto& root : roots_)
    if (Node* found = FindActive(*root, name)) return found;
  return nullptr;
}

void Scene::ForEachNode(const std::function<void(Node&)>& visit) const {
  // A visitor may move, add or destroy nodes: walk the tree as it was, skipping the destroyed.
  std::vector<Handle<Node>> nodes;
  for (const auto& root : roots_) CollectNodes(*root, nodes);
  for (const auto& h : nodes)
    if (Node* node = h.get()) visit(*node);
}

std::unique_ptr<Node> Scene::DetachRoot(Node& root) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &root; });
  std::unique_ptr<Node> owned = std::move(*it);
  roots_.erase(it);
  return owned;
}

void Scene::AdoptRoot(std::unique_ptr<Node> root, int index) {
  if (index < 0 || index > static_cast<int>(roots_.size()))
    roots_.push_back(std::move(root));
  else
    roots_.insert(roots_.begin() + index, std::move(root));
}

}  // namespace vorn
