#pragma once
// The engine: one scene, the frame loop, time, the console, resources, assets, platform
// services and the main-thread queue.
//
// One frame (Step):
//   1. main-thread queue (platform notifications posted from other threads);
//   2. timers whose real time has come (RunAfterRealtime);
//   3. frame-start work (the headset's poses and keys are sampled here);
//   4. Start of every component that has not started and is active and enabled;
//   5. Update of every component, in registration order;
//   6. coroutines whose wait is over;
//   7. LateUpdate of every component;
//   8. deferred destroys in the order asked (nodes and components get OnDisable, then
//      OnDestroy, children before parents; assets go at once);
//   9. frame-end work queued during the frame (text meshes lay out their glyphs here);
//  10. an unload asked for during the frame;
//  11. the renderer, when one is attached and the scene is loaded.
// Components added during a frame get Awake/OnEnable at once and Start in the next frame.
// Pause, resume and quit are delivered between frames; a quit asked for during a frame
// destroys the scene after it.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "vorn/core/clock.hpp"
#include "vorn/core/console.hpp"
#include "vorn/core/resources.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/core/services.hpp"
#include "vorn/core/time.hpp"

namespace vorn {

// Drawn once per frame after everything else; the desktop backends implement it.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Render(Scene& scene) = 0;
};

// Platform input sampled at the start of every frame, before any Start or Update (the
// headset's poses and keys), so that every component of a frame sees the same input.
class FrameStartWork {
 public:
  virtual ~FrameStartWork() = default;
  virtual void RunFrameStartWork() = 0;
};

// Something that wants to do work at the end of the frame (after destroys, before rendering).
class FrameEndWork {
 public:
  virtual ~FrameEndWork() = default;
  virtual void RunFrameEndWork() = 0;
};

class Engine {
 public:
  // A null clock means the engine's own steady clock.
  explicit Engine(const Clock* clock = nullptr, std::vector<std::filesystem::path> resourceRoots = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Console& console() { return console_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  const Clock& clock() const { return *clock_; }
  Resources& resources() { return resources_; }
  Services& services() { return services_; }

  Scene& scene() { return *scene_; }
  // Replaces the current scene (its components get OnDisable and OnDestroy first).
  Scene& NewScene(std::string name);

  // While a scene is being built from a file, Awake/OnEnable wait until EndSceneLoad, so
  // every field is set before any component sees it.
  void BeginSceneLoad();
  void EndSceneLoad();

  // Runs one frame.
  void Step();
  void SetPaused(bool paused);
  // Delivers OnApplicationQuit, destroys the scene, and records the exit code.
  void Quit(int exitCode = 0);
  bool quitRequested() const { return quitRequested_; }
  int exitCode() const { return exitCode_; }
  // Stops rendering and releases the scene; the process and its platform stay alive.
  void Unload();
  bool unloaded() const { return unloaded_; }

  // Destroy at the end of the current frame; immediately when no frame is running.
  void Destroy(Object& object);
  void DestroyImmediate(Object& object);

  // Engine-owned assets (materials, textures, meshes, clips...): live until destroyed.
  template <class T, class... Args>
  T& CreateAsset(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    assets_.emplace(&ref, std::move(owned));
    return ref;
  }
  size_t assetCount() const { return assets_.size(); }

  // One engine-wide T (the shader registry, the font cache, ...), made as T(Engine&) on first
  // use and destroyed with the engine, after the scene and the assets.
  template <class T>
  T& Extension() {
    auto& slot = extensions_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(*this);
    return *static_cast<T*>(slot.get());
  }

  // Thread-safe: `action` runs on the main thread at the start of the next frame.
  void Post(std::function<void()> action);
  // Runs `action` at the start of the first frame at least `seconds` of real time from now.
  // Engine-level, so it survives Unload (a shutdown sequence needs that).
  void RunAfterRealtime(double seconds, std::function<void()> action);

  // Failures thrown out of lifecycle hooks: logged as errors and counted; the frame goes on.
  int componentFailures() const { return componentFailures_; }

  // Runs every frame after the main-thread queue and timers, until removed.
  void AddFrameStartWork(FrameStartWork& work);
  void RemoveFrameStartWork(FrameStartWork& work);
  void QueueFrameEndWork(FrameEndWork& work);
  void CancelFrameEndWork(FrameEndWork& work);
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
  Renderer* renderer() const { return renderer_; }

  bool inFrame() const { return inFrame_; }
  // Lockstep: the frames run on simulated time (a fixed-rate run), so what other threads do for
  // them, such as decoding a movie's pictures, is waited for instead of being found late. A
  // lockstep run then goes the same way on a fast machine and on a loaded one.
  void SetLockstep(bool lockstep) { lockstep_ = lockstep; }
  bool lockstep() const { return lockstep_; }
  // Number of registered live components (for diagnostics and benchmarks).
  size_t componentCount() const;

 private:
  friend class Node;
  friend class Component;

  struct RunningRoutine {
    Component* owner;  // never dereferenced once `stopped`
    Routine::Handle handle;
    bool stopped = false;
  };
  struct Timer {
    double dueRealtime;
    std::function<void()> action;
  };

  void Register(Component& component);
  void Activate(Component& component);    // Awake if needed, then OnEnable if enabled
  void Deactivate(Component& component);  // OnDisable if live
  void NodeActivationChanged(Node& node, bool nowActive);
  void StartRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);
  void RunRoutines();
  bool ResumeRoutine(RunningRoutine& routine);  // false when it has finished
  void RunDestroys();
  void DestroyNodeNow(Node& node);
  void DestroyComponentNow(Component& component);
  // Marks `c` destroyed, stops its routines, drops it from the registry and runs OnDestroy.
  void Retire(Component& c);
  void DrainMainThreadQueue();
  void RunTimers();
  void CompactComponents();
  void DestroySceneContent();
  template <class Hook>
  void Invoke(const std::type_info& componentType, const char* phase, Hook&& hook);
  template <class Hook>
  void Invoke(Component& component, const char* phase, Hook&& hook);

  SteadyClock ownClock_;
  const Clock* clock_;
  Time time_;
  Console console_;
  Resources resources_;
  Services services_;
  std::unique_ptr<Scene> scene_;
  std::vector<Component*> components_;  // registration order; null once destroyed
  std::vector<Handle<Component>> pendingActivation_;
  std::vector<RunningRoutine> routines_;
  Routine::promise_type::Clock routineClock_{};
  std::vector<Handle<Object>> destroyQueue_;
  std::vector<Timer> timers_;
  std::vector<FrameStartWork*> frameStartWork_;
  std::vector<FrameEndWork*> frameEndWork_;
  std::unordered_map<Object*, std::unique_ptr<Object>> assets_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;
  // The one lock of the engine: platform threads post notifications to the main thread.
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> running_;
  Renderer* renderer_ = nullptr;
  int sceneLoadDepth_ = 0;
  bool inFrame_ = false;
  bool lockstep_ = false;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool unloaded_ = false;
  bool componentsDirty_ = false;
  bool unloadRequested_ = false;
  int exitCode_ = 0;
  int componentFailures_ = 0;
};

}  // namespace vorn
