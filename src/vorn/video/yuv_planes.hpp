#pragma once
// Decoded pictures handed on as their planes (picture_planes.hpp) instead of RGBA: which
// layouts go that way, the conversion that makes them the RGB the CPU path makes, and the copy
// into a lent buffer.
#include <cstdint>
#include <optional>

#include "vorn/render/picture_planes.hpp"
#include "vorn/video/rgba_converter.hpp"

struct AVFrame;

namespace vorn {

// 8-bit 4:2:0 in three planes or as NV12, and 10-bit 4:2:0 in three planes; nullopt for every
// other layout, which the CPU path converts. The colour matrix and range are the ones the CPU
// path converts with (libswscale's coefficients for the colour space; unspecified is BT.601).
std::optional<PicturePlanes> PlanesFor(const PictureFormat& format);
// Copies `frame` (of the layout PlanesFor gave `planes` for) into `out`, rows without padding.
void CopyPlanes(const AVFrame& frame, const PicturePlanes& planes, std::uint8_t* out);

}  // namespace vorn
