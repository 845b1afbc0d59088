#include "vorn/core/node.hpp"

#include <algorithm>

#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"

namespace vorn {

Node::Node(Scene& scene, std::string name) : Object(std::move(name)), scene_(&scene) {}
Node::~Node() {
  // Children first, then own components, mirroring the order of OnDestroy.
  children_.clear();
  components_.clear();
}

Node* Node::FindChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name() == name) return c.get();
  return nullptr;
}

bool Node::IsChildOf(const Node& ancestor) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == &ancestor) return true;
  return false;
}

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_) return false;
  return true;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = active;
  if (parentActive) scene_->engine().NodeActivationChanged(*this, active);
}

std::unique_ptr<Node> Node::DetachChild(Node& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  std::unique_ptr<Node> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  const bool wasActive = activeInHierarchy();

  std::unique_ptr<Node> self = parent_ ? parent_->DetachChild(*this) : scene_->DetachRoot(*this);
  parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(self));
  else
    scene_->AdoptRoot(std::move(self));

  if (worldPositionStays) {
    SetPositionAndRotation(worldPos, worldRot);
    if (parent) {
      const Vector3 ps = parent->lossyScale();
      auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
      localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    } else {
      localScale_ = worldScale;
    }
  }
  const bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) scene_->engine().NodeActivationChanged(*this, nowActive);
}

Vector3 Node::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

Quaternion Node::rotation() const {
  return parent_ ? math::Normalize(parent_->rotation() * localRotation_) : localRotation_;
}

Vector3 Node::lossyScale() const {
  // World scale with the world rotation taken out, as the diagonal that remains.
  const glm::mat3 world(localToWorldMatrix());
  const glm::mat3 unrotated = glm::transpose(glm::mat3_cast(rotation())) * world;
  return {unrotated[0][0], unrotated[1][1], unrotated[2][2]};
}

void Node::SetPosition(const Vector3& p) { localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p; }

void Node::SetRotation(const Quaternion& q) {
  localRotation_ = math::Normalize(parent_ ? math::Inverse(parent_->rotation()) * q : q);
}

void Node::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  SetPosition(p);
  SetRotation(q);
}

void Node::LookAt(const Vector3& target, const Vector3& up) {
  const Vector3 dir = target - position();
  if (math::Magnitude(dir) < 1e-6f) return;
  SetRotation(math::LookRotation(dir, up));
}

Matrix4 Node::localMatrix() const {
  Matrix4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vector4(localPosition_, 1.0f);
  return local;
}

Matrix4 Node::localToWorldMatrix() const {
  return parent_ ? parent_->localToWorldMatrix() * localMatrix() : localMatrix();
}

Matrix4 Node::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Node::TransformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.0f)); }
Vector3 Node::InverseTransformPoint(const Vector3& p) const {
  return Vector3(worldToLocalMatrix() * Vector4(p, 1.0f));
}
Vector3 Node::TransformVector(const Vector3& v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0.0f)); }
Vector3 Node::InverseTransformVector(const Vector3& v) const {
  return Vector3(worldToLocalMatrix() * Vector4(v, 0.0f));
}

void Node::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.node_ = this;
  components_.push_back(std::move(component));
  scene_->engine().Register(c);
}

void Node::RemoveComponent(Component& component) {
  auto it = std::find_if(components_.begin(), components_.end(), [&](const auto& c) { return c.get() == &component; });
  if (it != components_.end()) components_.erase(it);
}

}  // namespace vorn
