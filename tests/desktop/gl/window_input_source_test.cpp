#include "desktop/gl/window_input_source.hpp"

#include <gtest/gtest.h>

#include "vorn/core/clock.hpp"
#include "vorn/core/time.hpp"

namespace desktop::gl {
namespace {

using xr::simulated::Button;

TEST(WindowInputSourceTest, MouseTurnsTheHeadAndTheRightControllerFollows) {
  WindowInput input;
  auto source = CreateWindowInputSource(input);
  vorn::ManualClock clock;
  vorn::Time time(clock);
  xr::simulated::InputState state;
  input.lookX = 300;  // 45 degrees to the right
  input.lookY = -1000;  // far up: held at the limit
  source->Sample(time, state);
  input.lookX = input.lookY = 0;
  source->Sample(time, state);  // no motion: the pose stays
  const vorn::Vector3 forward = state.head.rotation * vorn::math::Forward();
  EXPECT_NEAR(vorn::math::EulerAngles(state.head.rotation).y, 45, 1e-3);
  EXPECT_NEAR(vorn::math::EulerAngles(state.head.rotation).x, 360 - 85, 1e-3);
  EXPECT_GT(forward.y, 0.99f);
  EXPECT_NEAR(vorn::math::Angle(state.controllers[1].rotation, state.head.rotation), 0, 1e-3);
}

TEST(WindowInputSourceTest, KeysHoldTheButtonsOfController1Only) {
  WindowInput input;
  auto source = CreateWindowInputSource(input);
  vorn::ManualClock clock;
  vorn::Time time(clock);
  xr::simulated::InputState state;
  const std::pair<WindowKey, Button> keys[] = {{WindowKey::Trigger, Button::Trigger}, {WindowKey::App, Button::App},
                                               {WindowKey::Home, Button::Home}, {WindowKey::Primary, Button::Primary},
                                               {WindowKey::Secondary, Button::Secondary}};
  for (auto [key, button] : keys) {
    input.held = {};
    input.held[static_cast<size_t>(key)] = true;
    source->Sample(time, state);
    for (int b = 0; b < xr::simulated::kButtonCount; ++b) {
      EXPECT_EQ(state.held[1][static_cast<size_t>(b)], b == static_cast<int>(button)) << b;
      EXPECT_FALSE(state.held[0][static_cast<size_t>(b)]);
    }
  }
}

}  // namespace
}  // namespace desktop::gl
