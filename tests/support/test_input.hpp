#pragma once
// Drives the simulated headset from a state the test (or benchmark) keeps and sets before each
// frame: every frame's input is a copy of it.
#include "xr/simulated/input_state.hpp"

namespace vantrel::testing {

class TestInput final : public xr::simulated::InputSource {
 public:
  explicit TestInput(const xr::simulated::InputState& state) : state_(state) {}
  void Sample(const vorn::Time&, xr::simulated::InputState& state) override { state = state_; }

 private:
  const xr::simulated::InputState& state_;
};

}  // namespace vantrel::testing
