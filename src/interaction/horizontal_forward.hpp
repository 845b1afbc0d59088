#pragma once
// The chroma-key video's placement helpers are stateless operations grouped under one name. It
// is a namespace rather than a class so that the chroma folder can add its own operations to
// it while the one shared with the drag controller lives here, below both.
#include "vorn/core/math.hpp"

namespace vantrel::pico::PicoChromaPlacement {

// `forward` flattened onto the horizontal plane and normalised; world forward (0, 0, 1) when
// the horizontal part is too short to give a heading (looking straight up or down).
vorn::Vector3 HorizontalForward(const vorn::Vector3& forward);

}  // namespace vantrel::pico::PicoChromaPlacement
