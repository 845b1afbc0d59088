#pragma once
// How the training's panoramic sky lays a 360 or 180 picture around the person, for those who
// map a direction back onto the picture (the session report).
namespace vantrel {

// The sky turns its picture by this much about the vertical, bringing the picture's centre
// straight ahead.
inline constexpr float kPanoramaRotationDegrees = 90;

}  // namespace vantrel
