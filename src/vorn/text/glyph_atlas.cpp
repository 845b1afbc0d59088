#include "vorn/text/glyph_atlas.hpp"

#include <algorithm>
#include <cmath>

#include "vorn/core/console.hpp"

namespace vorn {

namespace {
// Blank texels around each bitmap: past the quad's margin, so a quad's border lies in its own
// cell, where the nearness has fallen to 0, and mipmap levels up to the third (8 x 8 texels)
// keep the inks of neighbouring glyphs apart.
constexpr int kCellMargin = GlyphAtlas::kHaloReach + 4;
// Coverage from which a texel counts as ink for the nearness: thin strokes and hairlines that
// never reach full coverage get a halo too.
constexpr unsigned char kInk = 85;
}  // namespace

// Cells begin with their blank margin, so the corner where glyphs that do not fit point stays
// blank at every mipmap level used.
GlyphAtlas::GlyphAtlas(Console* console) : console_(console), texture_(kSize, kSize, "Glyph Atlas") {}

void GlyphAtlas::Store(const GlyphBitmap& bitmap, int x, int y, int width, int height) {
  cell_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), DistanceField::kFar);
  for (int row = 0; row < bitmap.rows; ++row)
    for (int col = 0; col < bitmap.width; ++col)
      if (bitmap.buffer[row * bitmap.pitch + col] >= kInk)
        cell_[static_cast<size_t>(row + kCellMargin) * static_cast<size_t>(width) + static_cast<size_t>(col + kCellMargin)] = 0;
  distances_.SquaredDistances(cell_, width, height);

  auto pixels = texture_.mutablePixels();
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const float squared = cell_[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
      // The edge lies about half a texel beyond the centre of the outermost ink texel.
      const float distance = squared == 0 ? 0 : std::sqrt(squared) - 0.5f;
      const float nearness = std::clamp(1 - distance / static_cast<float>(kHaloReach), 0.0f, 1.0f);
      auto* p = pixels.data() + (static_cast<size_t>(y + row) * kSize + static_cast<size_t>(x + col)) * 4;
      p[0] = p[1] = p[2] = static_cast<unsigned char>(std::lround(nearness * 255));
      const int bitmapRow = row - kCellMargin, bitmapCol = col - kCellMargin;
      const bool inBitmap = bitmapRow >= 0 && bitmapRow < bitmap.rows && bitmapCol >= 0 && bitmapCol < bitmap.width;
      p[3] = inBitmap ? bitmap.buffer[bitmapRow * bitmap.pitch + bitmapCol] : 0;
    }
  texture_.MarkPixelsChanged({x, y, width, height});
}

const GlyphUV& GlyphAtlas::Find(FontFace& face, const GlyphMetrics& glyph) {
  const Key key{&face, glyph.glyphIndex};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphUV uv;
  GlyphBitmap bitmap;
  if (glyph.hasInk && face.Render(glyph.glyphIndex, kPixelsPerEm, bitmap)) {
    const int width = bitmap.width + 2 * kCellMargin, height = bitmap.rows + 2 * kCellMargin;
    if (shelfX_ + width > kSize) {
      shelfX_ = 0;
      shelfY_ += shelfHeight_;
      shelfHeight_ = 0;
    }
    if (shelfY_ + height > kSize || width > kSize) {
      if (!reportedFull_ && console_)
        console_->LogWarning("glyph atlas is full; further glyphs are drawn blank");
      reportedFull_ = true;
    } else {
      Store(bitmap, shelfX_, shelfY_, width, height);
      // Map em units from the pen onto the bitmap, which FreeType places with its left column
      // at `left` pixels and its top row at `top` pixels above the baseline.
      const float ppem = kPixelsPerEm;
      const float left = static_cast<float>(shelfX_ + kCellMargin - bitmap.left);
      const float top = static_cast<float>(shelfY_ + kCellMargin + bitmap.top);
      const auto u = [&](float emX) { return (left + emX * ppem) / kSize; };
      const auto v = [&](float emY) { return (top - emY * ppem) / kSize; };
      uv.min = {u(glyph.minX - kQuadMarginEm), v(glyph.minY - kQuadMarginEm)};
      uv.max = {u(glyph.maxX + kQuadMarginEm), v(glyph.maxY + kQuadMarginEm)};
      shelfX_ += width;
      shelfHeight_ = std::max(shelfHeight_, height);
    }
  }
  return glyphs_.emplace(key, uv).first->second;
}

}  // namespace vorn
