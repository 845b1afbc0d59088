#pragma once
// Frame-driven coroutines. A component starts one with StartCoroutine(SomeRoutine()); it runs
// at once up to its first co_await, then resumes on the main thread in the coroutine phase of
// a later frame (after every-frame steps, before after-all-updates steps). It is stopped when
// its component is destroyed or its node leaves the active hierarchy.
#include <coroutine>
#include <exception>
#include <utility>

namespace vorn {

// Resume in the next frame.
struct NextFrame {};
// Resume once this many seconds of real time have passed, whatever the time scale.
struct WaitForSecondsRealtime {
  float seconds;
};
// Resume once this many seconds of scaled time have passed.
struct WaitForSeconds {
  float seconds;
};

class Routine {
 public:
  enum class WaitKind { None, NextFrame, Realtime, Scaled };

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;   // realtime or scaled seconds, by `wait`
    int earliestFrame = 0;
    struct Clock {
      double realtime;
      double scaled;
      int frame;
    };
    const Clock* clock = nullptr;  // set by the scheduler before the first resume
    std::exception_ptr failure;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }

    std::suspend_always await_transform(NextFrame) {
      wait = WaitKind::NextFrame;
      earliestFrame = clock->frame + 1;
      return {};
    }
    std::suspend_always await_transform(WaitForSecondsRealtime w) {
      wait = WaitKind::Realtime;
      wakeAt = clock->realtime + w.seconds;
      earliestFrame = clock->frame + 1;
      return {};
    }
    std::suspend_always await_transform(WaitForSeconds w) {
      wait = WaitKind::Scaled;
      wakeAt = clock->scaled + w.seconds;
      earliestFrame = clock->frame + 1;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

}  // namespace vorn
