#include "desktop/gl/window_input_source.hpp"

#include <algorithm>

namespace desktop::gl {
namespace {

constexpr float kDegreesPerPixel = 0.15f;
constexpr float kPitchLimit = 85;
constexpr int kHand = 1;
// Where the hand is held, relative to the head.
const vorn::Vector3 kHandOffset{0.2f, -0.3f, 0.3f};

class WindowInputSource final : public xr::simulated::InputSource {
 public:
  explicit WindowInputSource(const WindowInput& input) : input_(input) {}

  void Sample(const vorn::Time&, xr::simulated::InputState& state) override {
    yaw_ += input_.lookX * kDegreesPerPixel;
    pitch_ = std::clamp(pitch_ + input_.lookY * kDegreesPerPixel, -kPitchLimit, kPitchLimit);
    state.head.rotation = vorn::math::Euler(pitch_, yaw_, 0);
    state.controllers[kHand].rotation = state.head.rotation;
    state.controllers[kHand].position = state.head.position + state.head.rotation * kHandOffset;
    using xr::simulated::Button;
    auto& held = state.held[kHand];
    held = {};
    held[static_cast<size_t>(Button::Trigger)] = input_.Held(WindowKey::Trigger);
    held[static_cast<size_t>(Button::App)] = input_.Held(WindowKey::App);
    held[static_cast<size_t>(Button::Home)] = input_.Held(WindowKey::Home);
    held[static_cast<size_t>(Button::Primary)] = input_.Held(WindowKey::Primary);
    held[static_cast<size_t>(Button::Secondary)] = input_.Held(WindowKey::Secondary);
  }

 private:
  const WindowInput& input_;
  float yaw_ = 0;
  float pitch_ = 0;
};

}  // namespace

std::unique_ptr<xr::simulated::InputSource> CreateWindowInputSource(const WindowInput& input) {
  return std::make_unique<WindowInputSource>(input);
}

}  // namespace desktop::gl
