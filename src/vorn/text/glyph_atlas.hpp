#pragma once
// One texture holding the rasterised glyphs of every font, face and style of an engine, which
// every font material samples. Alpha is the glyph's coverage; the colour channels hold how near
// the ink a texel lies: 1 on the ink (coverage of a third or more), falling linearly to 0 at
// kHaloReach texels from it, which the text shader turns into a halo of any width up to that.
// Glyphs are drawn by FreeType at a fixed size the first time a text uses them and packed in
// shelves, each in a cell with a blank border wide enough for its halo and for filtering at the
// coarser mipmap levels; texture coordinates address the stored rows directly (v = 0 is the first
// stored row). A full atlas draws further glyphs blank and says so once on the console.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorn/core/math.hpp"
#include "vorn/render/texture_2d.hpp"
#include "vorn/text/distance_field.hpp"
#include "vorn/text/font_face.hpp"

namespace vorn {

class Console;

// Texture coordinates of the corners of a glyph's quad: its ink box grown by
// GlyphAtlas::kQuadMarginEm on every side.
struct GlyphUV {
  Vector2 min{0};  // at the grown box's (minX, minY)
  Vector2 max{0};  // at (maxX, maxY)
};

class GlyphAtlas {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kPixelsPerEm = 48;
  // How far (texels) the nearness in the colour channels reaches beyond the ink.
  static constexpr int kHaloReach = 10;
  // Glyph quads reach this far (em) beyond the ink box, so a halo up to kHaloReach has room
  // (FreeType's bitmap may overhang the ink box by a texel).
  static constexpr float kQuadMarginEm = static_cast<float>(kHaloReach + 2) / kPixelsPerEm;

  explicit GlyphAtlas(Console* console);

  Texture2D& texture() { return texture_; }
  const GlyphUV& Find(FontFace& face, const GlyphMetrics& glyph);

 private:
  // Writes the bitmap's coverage and nearness into the cell at (x, y) of the given size.
  void Store(const GlyphBitmap& bitmap, int x, int y, int width, int height);

  Console* console_;
  Texture2D texture_;
  using Key = std::pair<const FontFace*, std::uint32_t>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<std::uint32_t>()(k.second);
    }
  };
  std::unordered_map<Key, GlyphUV, KeyHash> glyphs_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  bool reportedFull_ = false;
  DistanceField distances_;
  std::vector<float> cell_;  // scratch: squared distances over one cell
};

}  // namespace vorn
