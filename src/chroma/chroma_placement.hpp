#pragma once
// Where the session video's screen stands: in a fixed direction 22.5 degrees above the horizon,
// nearer the more relaxed the person is (a higher LF/HF ratio), moving at walking pace at most.
// Stateless operations, added to the namespace whose horizontal heading the drag controller
// shares (interaction/horizontal_forward.hpp).
#include "interaction/horizontal_forward.hpp"
#include "vorn/core/math.hpp"

namespace vantrel::pico::PicoChromaPlacement {

// Metres from the anchor at a ratio of 0, and whenever no valid ratio has been given.
inline constexpr float FarDistance = 8;
// Metres from the anchor at MaximumRatio or more.
inline constexpr float NearDistance = 2.5f;
inline constexpr float MaximumRatio = 20;
inline constexpr float MetresPerSecond = 1;
inline constexpr float ElevationDegrees = 22.5f;

// The horizontal heading of `forward` raised by ElevationDegrees.
vorn::Vector3 ElevatedForward(const vorn::Vector3& forward);
// Not NaN, not infinite, not negative.
bool ValidRatio(double ratio);
// FarDistance to NearDistance linearly up to MaximumRatio; FarDistance for an invalid ratio.
float DistanceForRatio(double ratio);
// `current` moved towards `target` by at most MetresPerSecond x `deltaSeconds` (clamped to
// 0..0.1 s, so a stalled frame does not jump the screen), never overshooting.
float StepDistance(float current, float target, float deltaSeconds);

}  // namespace vantrel::pico::PicoChromaPlacement
