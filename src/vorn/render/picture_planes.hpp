#pragma once
// A decoded 4:2:0 YUV picture as the decoder's planes, for a texture device that converts it to
// RGB where it samples it (a GPU renderer's shaders). Handing the planes on moves 1.5 bytes a
// pixel (3 with 16-bit samples) instead of converting to 4 bytes of RGBA on the CPU.
//
// The planes lie one after the other in one buffer, rows without padding: luma (width x height
// samples), then chroma at half the size both ways (rounded up), either two planes (Cb, Cr) or
// one of interleaved Cb, Cr pairs.
#include <array>
#include <cstddef>

namespace vorn {

struct PicturePlanes {
  int width = 0;
  int height = 0;
  int planeCount = 3;      // 3: Y, Cb, Cr; 2: Y and interleaved CbCr
  int bytesPerSample = 1;  // 2: 16-bit little-endian words (10 bits in the low bits, say)
  // RGB = toRgb x (Y, Cb, Cr, 1), with each sample as the device reads it: its stored value over
  // the largest one the storage holds (255 or 65535). The colour matrix, the range and where
  // the bits sit in a word are all folded in. Rows R, G, B.
  std::array<std::array<float, 4>, 3> toRgb{};

  int chromaWidth() const { return (width + 1) / 2; }
  int chromaHeight() const { return (height + 1) / 2; }
  std::size_t lumaBytes() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerSample);
  }
  // One chroma plane; the interleaved one holds twice this.
  std::size_t chromaBytes() const {
    return static_cast<std::size_t>(chromaWidth()) * static_cast<std::size_t>(chromaHeight()) *
           static_cast<std::size_t>(bytesPerSample);
  }
  std::size_t bytes() const { return lumaBytes() + 2 * chromaBytes(); }
  bool operator==(const PicturePlanes&) const = default;
};

}  // namespace vorn
