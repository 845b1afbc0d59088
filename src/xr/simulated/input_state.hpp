#pragma once
// What the simulated headset reads from its input once per frame: the raw tracking (before
// recentring), connections, buttons held, eye data and sensors. An input source (an input
// script, the window's mouse and keyboard, a test) fills it.
#include <array>
#include <optional>

#include "vorn/core/math.hpp"
#include "xr/headset.hpp"

namespace vorn {
class Time;
}

namespace xr::simulated {

// The vendor keys, then the generic XR input's two buttons.
enum class Button { Home, App, Trigger, Primary, Secondary };
inline constexpr int kButtonCount = 5;

struct Pose {
  vorn::Vector3 position{0};
  vorn::Quaternion rotation = vorn::math::Identity();
};

struct InputState {
  Pose head;
  std::array<Pose, kHandCount> controllers{Pose{{-0.2f, -0.5f, 0.3f}}, Pose{{0.2f, -0.5f, 0.3f}}};
  bool controllerLink = true;
  std::array<bool, kHandCount> connected{true, true};
  std::array<std::array<bool, kButtonCount>, kHandCount> held{};
  bool eyeTrackingSupported = false;
  // Combined gaze in the head's local space; absent = not valid this frame.
  std::optional<vorn::Vector3> gazeDirection;
  std::optional<vorn::Vector3> gazePoint;
  std::array<std::optional<float>, 2> pupilDilation;  // left, right (mm)
  std::array<std::optional<float>, 2> openness;       // left, right (0..1)
  int proximity = 0;
  int trackingState = 1;
  int sixDofQuality = 3;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Once at the start of every frame, with that frame's time; updates `state` in place.
  virtual void Sample(const vorn::Time& time, InputState& state) = 0;
};

}  // namespace xr::simulated
