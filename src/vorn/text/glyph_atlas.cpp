#include "vorn/text/glyph_atlas.hpp"

#include <algorithm>

#include "vorn/core/console.hpp"

namespace vorn {

namespace {
constexpr int kPadding = 1;  // keeps bilinear sampling from bleeding into neighbours
}

GlyphAtlas::GlyphAtlas(Console* console) : console_(console), texture_(kSize, kSize, "Glyph Atlas") {
  // The first shelf starts past a blank corner, where glyphs that do not fit point.
  shelfX_ = 2 * kPadding + 1;
  shelfY_ = kPadding;
}

const GlyphUV& GlyphAtlas::Find(FontFace& face, const GlyphMetrics& glyph) {
  const Key key{&face, glyph.glyphIndex};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphUV uv;
  GlyphBitmap bitmap;
  if (glyph.hasInk && face.Render(glyph.glyphIndex, kPixelsPerEm, bitmap)) {
    if (shelfX_ + bitmap.width + kPadding > kSize) {
      shelfX_ = kPadding;
      shelfY_ += shelfHeight_ + kPadding;
      shelfHeight_ = 0;
    }
    if (shelfY_ + bitmap.rows + kPadding > kSize || bitmap.width + 2 * kPadding > kSize) {
      if (!reportedFull_ && console_)
        console_->LogWarning("glyph atlas is full; further glyphs are drawn blank");
      reportedFull_ = true;
    } else {
      auto pixels = texture_.mutablePixels();
      for (int row = 0; row < bitmap.rows; ++row)
        for (int col = 0; col < bitmap.width; ++col) {
          auto* p = pixels.data() + (static_cast<size_t>(shelfY_ + row) * kSize + shelfX_ + col) * 4;
          p[0] = p[1] = p[2] = 255;
          p[3] = bitmap.buffer[row * bitmap.pitch + col];
        }
      texture_.MarkPixelsChanged();
      // Map the ink box (em units from the pen) onto the bitmap, which FreeType places with
      // its left column at `left` pixels and its top row at `top` pixels above the baseline.
      const float ppem = kPixelsPerEm;
      const auto u = [&](float emX) { return (static_cast<float>(shelfX_) + emX * ppem - static_cast<float>(bitmap.left)) / kSize; };
      const auto v = [&](float emY) { return (static_cast<float>(shelfY_) + static_cast<float>(bitmap.top) - emY * ppem) / kSize; };
      uv.min = {u(glyph.minX), v(glyph.minY)};
      uv.max = {u(glyph.maxX), v(glyph.maxY)};
      shelfX_ += bitmap.width + kPadding;
      shelfHeight_ = std::max(shelfHeight_, bitmap.rows);
    }
  }
  return glyphs_.emplace(key, uv).first->second;
}

}  // namespace vorn
