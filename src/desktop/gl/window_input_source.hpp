#pragma once
// The window's mouse and keyboard as the simulated headset's input: dragging with the right
// mouse button turns the head (yaw and pitch, 0.15 degrees per pixel, pitch within +-85
// degrees), and the keys press the buttons of controller 1, which points where the head
// looks, so that its ray aims at what is in the middle of the view.
#include <memory>

#include "desktop/gl/window.hpp"
#include "xr/simulated/input_state.hpp"

namespace desktop::gl {

// Reads `input` (filled by Window::PollEvents before each frame); `input` outlives the source.
std::unique_ptr<xr::simulated::InputSource> CreateWindowInputSource(const WindowInput& input);

}  // namespace desktop::gl
