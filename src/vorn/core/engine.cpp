#include "vorn/core/engine.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "fmt/format.h"
#include "vorn/core/type_name.hpp"

namespace vorn {

Engine::Engine(const Clock* clock, std::vector<std::filesystem::path> resourceRoots)
    : clock_(clock ? clock : &ownClock_),
      time_(*clock_),
      resources_(std::move(resourceRoots)),
      scene_(std::make_unique<Scene>(*this, "Untitled")) {
  routineClock_ = {0.0, 0.0, 0};
}

Engine::~Engine() {
  DestroySceneContent();
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  timers_.clear();
  assets_.clear();
}

template <class Hook>
void Engine::Invoke(const std::type_info& componentType, const char* phase, Hook&& hook) {
  try {
    hook();
  } catch (const std::exception& e) {
    ++componentFailures_;
    console_.LogError(fmt::format("{} in {}.{}: {}", ShortTypeName(typeid(e)), ShortTypeName(componentType), phase,
                                  e.what()));
  } catch (...) {
    ++componentFailures_;
    console_.LogError(fmt::format("unknown failure in {}.{}", ShortTypeName(componentType), phase));
  }
}

template <class Hook>
void Engine::Invoke(Component& component, const char* phase, Hook&& hook) {
  // The type is read first: the hook may destroy its own component.
  Invoke(typeid(component), phase, std::forward<Hook>(hook));
}

Scene& Engine::NewScene(std::string name) {
  if (inFrame_) throw std::logic_error("NewScene during a frame");
  DestroySceneContent();
  scene_ = std::make_unique<Scene>(*this, std::move(name));
  unloaded_ = false;
  return *scene_;
}

void Engine::BeginSceneLoad() { ++sceneLoadDepth_; }

void Engine::EndSceneLoad() {
  if (sceneLoadDepth_ == 0 || --sceneLoadDepth_ > 0) return;
  std::vector<Handle<Component>> pending;
  pending.swap(pendingActivation_);
  for (const auto& h : pending)
    if (Component* c = h.get(); c && !c->destroyed_ && c->node().activeInHierarchy()) Activate(*c);
}

void Engine::Register(Component& component) {
  component.registryIndex_ = components_.size();
  components_.push_back(&component);
  if (sceneLoadDepth_ > 0) {
    pendingActivation_.emplace_back(&component);
  } else if (component.node().activeInHierarchy()) {
    Activate(component);
  }
}

void Engine::Activate(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    Invoke(c, "Awake", [&] { c.Awake(); });
  }
  if (c.enabled_ && !c.live_ && !c.destroyed_ && c.node().activeInHierarchy()) {
    c.live_ = true;
    Invoke(c, "OnEnable", [&] { c.OnEnable(); });
  }
}

void Engine::Deactivate(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  Invoke(c, "OnDisable", [&] { c.OnDisable(); });
}

namespace {
// Lifecycle hooks may move, add or destroy nodes and components, so every walk that calls them
// goes over handles collected first and re-checks each one before its call.
// Parents before children on entering, children before parents on leaving.
void CollectEntering(Node& node, std::vector<Handle<Component>>& out) {
  if (!node.activeSelf()) return;
  for (const auto& c : node.components()) out.emplace_back(c.get());
  for (const auto& child : node.children()) CollectEntering(*child, out);
}
// `activeOnly` passes over inactive descendants; the node itself is always taken.
void CollectLeaving(Node& node, std::vector<Handle<Component>>& out, bool activeOnly) {
  for (const auto& child : node.children())
    if (!activeOnly || child->activeSelf()) CollectLeaving(*child, out, activeOnly);
  for (const auto& c : node.components()) out.emplace_back(c.get());
}
}  // namespace

void Engine::NodeActivationChanged(Node& node, bool nowActive) {
  if (sceneLoadDepth_ > 0) return;  // EndSceneLoad activates what is active by then
  std::vector<Handle<Component>> affected;
  if (nowActive) {
    CollectEntering(node, affected);
    for (auto& h : affected)
      if (Component* c = h.get(); c && c->node().activeInHierarchy()) Activate(*c);
  } else {
    CollectLeaving(node, affected, /*activeOnly=*/true);
    for (auto& h : affected)
      if (Component* c = h.get(); c && !c->node().activeInHierarchy()) Deactivate(*c);
  }
}

void Engine::Step() {
  if (quitRequested_) return;
  inFrame_ = true;
  time_.BeginFrame();
  routineClock_ = {time_.realtimeSinceStartup(), time_.time(), time_.frameCount()};

  DrainMainThreadQueue();
  RunTimers();
  for (FrameStartWork* work : frameStartWork_) work->RunFrameStartWork();

  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && !c->started_ && c->IsActiveAndEnabled() && c->live_) {
      c->started_ = true;
      Invoke(*c, "Start", [&] { c->Start(); });
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->live_ && c->IsActiveAndEnabled()) Invoke(*c, "Update", [&] { c->Update(); });
  }
  RunRoutines();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->live_ && c->IsActiveAndEnabled())
      Invoke(*c, "LateUpdate", [&] { c->LateUpdate(); });
  }

  RunDestroys();
  for (size_t i = 0; i < frameEndWork_.size(); ++i) frameEndWork_[i]->RunFrameEndWork();
  frameEndWork_.clear();
  if (unloadRequested_) {
    unloadRequested_ = false;
    DestroySceneContent();
    unloaded_ = true;
  }
  if (renderer_ && !unloaded_) renderer_->Render(*scene_);
  CompactComponents();
  inFrame_ = false;

  if (quitRequested_) DestroySceneContent();
}

void Engine::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->IsActiveAndEnabled())
      Invoke(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Engine::Quit(int exitCode) {
  if (quitRequested_) return;
  quitRequested_ = true;
  exitCode_ = exitCode;
  for (size_t i = 0; i < components_.size(); ++i)
    if (Component* c = components_[i]; c && c->node().activeInHierarchy() && !c->destroyed_)
      Invoke(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  if (!inFrame_) DestroySceneContent();
}

void Engine::Unload() {
  if (inFrame_) {
    unloadRequested_ = true;
  } else {
    DestroySceneContent();
    unloaded_ = true;
  }
}

void Engine::DestroySceneContent() {
  if (!scene_) return;
  while (!scene_->roots_.empty()) DestroyNodeNow(*scene_->roots_.back());
}

void Engine::Destroy(Object& object) {
  if (!inFrame_) return DestroyImmediate(object);
  // Asking twice queues twice; the second finds its handle absent.
  destroyQueue_.emplace_back(&object);
}

void Engine::DestroyImmediate(Object& object) {
  if (auto* node = dynamic_cast<Node*>(&object)) return DestroyNodeNow(*node);
  if (auto* component = dynamic_cast<Component*>(&object)) return DestroyComponentNow(*component);
  assets_.erase(&object);
}

void Engine::RunDestroys() {
  // Index loop: OnDestroy may destroy more objects.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    Object* object = destroyQueue_[i].get();
    if (object) DestroyImmediate(*object);
  }
  destroyQueue_.clear();
}

void Engine::Retire(Component& c) {
  c.destroyed_ = true;
  StopRoutines(c);
  components_[c.registryIndex_] = nullptr;
  componentsDirty_ = true;
  // Last: OnDestroy may delete the component (by destroying its node).
  if (c.awoken_) Invoke(c, "OnDestroy", [&] { c.OnDestroy(); });
}

void Engine::DestroyNodeNow(Node& node) {
  Handle<Node> alive(node);
  std::vector<Handle<Component>> disabled;
  if (node.activeInHierarchy()) {
    CollectLeaving(node, disabled, /*activeOnly=*/true);
    for (const auto& h : disabled) {
      if (!alive) break;  // a hook destroyed the node itself; that walk did the rest
      if (Component* c = h.get(); c && c->node().IsChildOf(node)) Deactivate(*c);
    }
  }
  // Until nothing is left: OnDisable and OnDestroy may add to the dying subtree, and whatever
  // is still in it when it is deleted must have left the registry first.
  std::vector<Handle<Component>> dying;
  for (bool retired = true; alive && retired;) {
    retired = false;
    dying.clear();
    CollectLeaving(node, dying, /*activeOnly=*/false);
    for (const auto& h : dying) {
      if (!alive) break;
      Component* c = h.get();
      if (!c || c->destroyed_ || !c->node().IsChildOf(node)) continue;
      Deactivate(*c);  // a latecomer enabled after the first pass
      if (h && !c->destroyed_) Retire(*c);
      retired = true;
    }
  }
  if (alive) {
    std::unique_ptr<Node> owned = node.parent() ? node.parent()->DetachChild(node) : scene_->DetachRoot(node);
    owned.reset();  // the subtree and its components are deleted here
  }
  // A node moved out of the subtree after its OnDisable lives on: enable it again.
  for (const auto& h : disabled)
    if (Component* c = h.get(); c && !c->destroyed_ && c->node().activeInHierarchy()) Activate(*c);
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  Handle<Component> alive(c);
  Deactivate(c);
  if (!alive || c.destroyed_) return;  // its OnDisable destroyed it (or its node)
  Retire(c);
  if (alive) c.node().RemoveComponent(c);
}

void Engine::CompactComponents() {
  if (!componentsDirty_) return;
  componentsDirty_ = false;
  size_t out = 0;
  for (Component* c : components_) {
    if (!c) continue;
    c->registryIndex_ = out;
    components_[out++] = c;
  }
  components_.resize(out);
}

size_t Engine::componentCount() const {
  return static_cast<size_t>(std::count_if(components_.begin(), components_.end(), [](auto* c) { return c; }));
}

void Engine::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return;
  handle.promise().clock = &routineClock_;
  routineClock_.realtime = time_.realtimeSinceStartup();
  RunningRoutine running{&owner, handle};
  if (ResumeRoutine(running)) routines_.push_back(running);
}

bool Engine::ResumeRoutine(RunningRoutine& r) {
  // The routine may destroy its own component: keep what the failure line needs.
  const std::type_info& ownerType = typeid(*r.owner);
  Handle<Component> owner(r.owner);
  r.handle.promise().wait = Routine::WaitKind::None;
  r.handle.resume();
  if (r.handle.done()) {
    if (auto failure = r.handle.promise().failure) {
      Invoke(ownerType, "coroutine", [&] { std::rethrow_exception(failure); });
    }
    r.handle.destroy();
    return false;
  }
  if (!owner || owner->destroyed_) {
    r.handle.destroy();
    return false;
  }
  return true;
}

void Engine::StopRoutines(const Component& owner) {
  for (auto& r : routines_)
    if (!r.stopped && r.owner == &owner) r.stopped = true;
}

void Engine::RunRoutines() {
  // Index loop: a routine may start others, which append and first run at once.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RunningRoutine r = routines_[i];
    if (r.stopped) continue;
    if (r.owner->destroyed_ || !r.owner->node().activeInHierarchy()) {
      routines_[i].stopped = true;
      continue;
    }
    const auto& p = r.handle.promise();
    if (routineClock_.frame < p.earliestFrame) continue;
    routineClock_.realtime = time_.realtimeSinceStartup();
    const bool due = p.wait == Routine::WaitKind::NextFrame || p.wait == Routine::WaitKind::None ||
                     (p.wait == Routine::WaitKind::Realtime && routineClock_.realtime >= p.wakeAt) ||
                     (p.wait == Routine::WaitKind::Scaled && routineClock_.scaled >= p.wakeAt);
    if (!due) continue;
    if (!ResumeRoutine(r)) {
      routines_[i].handle = {};
      routines_[i].stopped = true;
    }
  }
  // Drop finished and stopped ones in place (no allocation).
  auto end = std::remove_if(routines_.begin(), routines_.end(), [](RunningRoutine& r) {
    if (!r.stopped) return false;
    if (r.handle) r.handle.destroy();
    return true;
  });
  routines_.erase(end, routines_.end());
}

void Engine::Post(std::function<void()> action) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(action));
}

void Engine::DrainMainThreadQueue() {
  {
    std::lock_guard lock(postMutex_);
    if (posted_.empty()) return;
    running_.swap(posted_);
  }
  for (auto& action : running_) action();
  running_.clear();
}

void Engine::RunAfterRealtime(double seconds, std::function<void()> action) {
  timers_.push_back({time_.realtimeSinceStartup() + seconds, std::move(action)});
}

void Engine::RunTimers() {
  if (timers_.empty()) return;
  const double now = time_.realtimeSinceStartup();
  // Index loop: an action may add timers.
  for (size_t i = 0; i < timers_.size();) {
    if (timers_[i].dueRealtime <= now) {
      auto action = std::move(timers_[i].action);
      timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
      action();
    } else {
      ++i;
    }
  }
}

void Engine::AddFrameStartWork(FrameStartWork& work) {
  if (std::find(frameStartWork_.begin(), frameStartWork_.end(), &work) == frameStartWork_.end())
    frameStartWork_.push_back(&work);
}

void Engine::RemoveFrameStartWork(FrameStartWork& work) { std::erase(frameStartWork_, &work); }

void Engine::QueueFrameEndWork(FrameEndWork& work) { frameEndWork_.push_back(&work); }

void Engine::CancelFrameEndWork(FrameEndWork& work) { std::erase(frameEndWork_, &work); }

}  // namespace vorn
