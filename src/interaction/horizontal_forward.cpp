#include "interaction/horizontal_forward.hpp"

namespace vantrel::pico::PicoChromaPlacement {

vorn::Vector3 HorizontalForward(const vorn::Vector3& forward) {
  const vorn::Vector3 flat(forward.x, 0, forward.z);
  if (vorn::math::Dot(flat, flat) < 0.01f) return vorn::math::Forward();
  return vorn::math::Normalized(flat);
}

}  // namespace vantrel::pico::PicoChromaPlacement
