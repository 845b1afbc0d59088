#pragma once
// One texture holding the rasterised glyphs of every font, face and style of an engine, which
// every font material samples: white, with the glyph's coverage in alpha. Glyphs are drawn by
// FreeType at a fixed size the first time a text uses them and packed in shelves; texture
// coordinates address the stored rows directly (v = 0 is the first stored row). A full atlas
// draws further glyphs blank and says so once on the console.
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "vorn/core/math.hpp"
#include "vorn/render/texture_2d.hpp"
#include "vorn/text/font_face.hpp"

namespace vorn {

class Console;

// Texture coordinates of a glyph's ink box corners.
struct GlyphUV {
  Vector2 min{0};  // at the ink box's (minX, minY)
  Vector2 max{0};  // at (maxX, maxY)
};

class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;
  static constexpr int kPixelsPerEm = 48;

  explicit GlyphAtlas(Console* console);

  Texture2D& texture() { return texture_; }
  const GlyphUV& Find(FontFace& face, const GlyphMetrics& glyph);

 private:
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
};

}  // namespace vorn
