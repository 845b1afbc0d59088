#pragma once
// The simulated headset: implements the headset from an input source (an input script, the
// window's mouse and keyboard, a test). It samples the source at the start of every frame
// through the engine's frame-start hook, moves the attached rig's head and controller models,
// and answers every headset query from that frame's sample. Recentring re-anchors tracking
// space at the head's current place and heading. HOME reaches the system only once the HOME
// key has been enabled; keys of a controller that is not connected (or with the controller
// link down) read as not held.
#include <memory>

#include "xr/headset.hpp"
#include "xr/simulated/input_state.hpp"

namespace vorn {
class Engine;
}

namespace xr::simulated {

// A click is a release after a press shorter than this.
inline constexpr double kLongPressSeconds = 1.0;
// Half the distance between the eyes: per-eye gaze points sit this far left and right of the
// combined one.
inline constexpr float kHalfInterpupillaryDistance = 0.032f;

// Samples on `engine`'s frames until destroyed. The code assembling the run provides it as the
// engine's xr::Headset.
std::unique_ptr<Headset> CreateSimulatedHeadset(vorn::Engine& engine, std::unique_ptr<InputSource> input);

}  // namespace xr::simulated
