#pragma once
// The size a picture is decoded at when neither side may exceed `maximum`: scaled down (never
// up) keeping its shape, each side at least one pixel, ties rounding to the even neighbour
// (2046.5 gives 2046) as the headset engine rounds. 0 x 0 for a size or limit of 0 or less.
#include <utility>

namespace vorn {

std::pair<int, int> FitTextureSize(int width, int height, int maximum);

}  // namespace vorn
