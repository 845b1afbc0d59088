#pragma once
// Base of every behaviour. The engine calls the lifecycle hooks in this order:
//   Awake      once, when the component first sits on an active node (at load: after the
//              whole scene file has been read and its fields set, in file order);
//   OnEnable   after Awake, and whenever it becomes enabled and active again;
//   Start      once, at the start of the first frame that begins while it is active and
//              enabled (so one added during frame N starts in frame N + 1), before any Update
//              of that frame;
//   Update     every frame, in registration order;
//   (coroutines resume here)
//   LateUpdate every frame, after all Updates and coroutines;
//   OnApplicationPause(bool), OnApplicationQuit  between frames;
//   OnDisable  when it stops being enabled and active (also before OnDestroy);
//   OnDestroy  once, at the end of the frame in which it (or its node) was destroyed.
#include <cstddef>
#include <string_view>

#include "vorn/core/coroutine.hpp"
#include "vorn/core/object.hpp"

namespace vorn {

class Engine;
class Node;
class Scene;

class Component : public Object {
 public:
  ~Component() override;

  Node& node() const { return *node_; }
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Runs `routine` up to its first wait; the engine resumes it in later frames.
  void StartCoroutine(Routine routine);

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Engine;
  friend class Node;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // between OnEnable and OnDisable
  bool destroyed_ = false;  // OnDestroy has run
  size_t registryIndex_ = 0;  // place in the engine's update order
};

}  // namespace vorn
