#pragma once
// A named scene object with a transform, an active flag, child nodes and components.
// Transform conventions are those of math.hpp. World values are computed from the parent
// chain on each read; nothing is cached, so there is nothing to go stale.
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"

namespace vorn {

class Scene;

class Node final : public Object {
 public:
  ~Node() override;

  Scene& scene() const { return *scene_; }
  Node* parent() const { return parent_; }
  std::span<const std::unique_ptr<Node>> children() const { return children_; }
  // Direct child by name, active or not.
  Node* FindChild(std::string_view name) const;
  // True for the node itself and for any descendant of `ancestor`.
  bool IsChildOf(const Node& ancestor) const;
  // `worldPositionStays` keeps the world pose (and approximately the world scale).
  void SetParent(Node* parent, bool worldPositionStays = true);

  // Free-form tag; "MainCamera" marks the camera that Camera::main returns.
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  // Active flags.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // Local transform.
  const Vector3& localPosition() const { return localPosition_; }
  const Quaternion& localRotation() const { return localRotation_; }
  const Vector3& localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
  void SetLocalRotation(const Quaternion& q) { localRotation_ = math::Normalize(q); }
  void SetLocalEulerAngles(const Vector3& degrees) { localRotation_ = math::Euler(degrees); }
  void SetLocalScale(const Vector3& s) { localScale_ = s; }

  // World transform.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return math::EulerAngles(rotation()); }
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  Vector3 forward() const { return rotation() * math::Forward(); }
  Vector3 up() const { return rotation() * math::Up(); }
  Vector3 right() const { return rotation() * math::Right(); }
  // Turns +z towards `target`, +y towards `up`.
  void LookAt(const Vector3& target, const Vector3& up = math::Up());

  // This node's own transform, relative to its parent.
  Matrix4 localMatrix() const;
  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  // Directions: rotation only. Vectors: rotation and scale.
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return math::Inverse(rotation()) * d; }
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = As<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  // Depth first, this node first; inactive nodes are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = As<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (const auto& child : children_) child->GetComponentsInChildren(out, includeInactive);
  }
  std::span<const std::unique_ptr<Component>> components() const { return components_; }

 private:
  friend class Scene;
  friend class Engine;
  // A final component type is matched by its exact type: a renderer looking up its mesh every
  // frame costs a comparison instead of a cast search through the class hierarchy.
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
      return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
      return dynamic_cast<T*>(c);
  }
  Node(Scene& scene, std::string name);
  void Attach(std::unique_ptr<Component> component);
  std::unique_ptr<Node> DetachChild(Node& child);
  void RemoveComponent(Component& component);

  Scene* scene_;
  std::string tag_;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vector3 localPosition_{0};
  Quaternion localRotation_ = math::Identity();
  Vector3 localScale_{1};
  bool activeSelf_ = true;
};

}  // namespace vorn
