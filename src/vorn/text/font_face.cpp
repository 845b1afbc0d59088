#include "vorn/text/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdexcept>

#include "fmt/format.h"

namespace vorn {

namespace {
FT_Face AsFace(void* face) { return static_cast<FT_Face>(face); }
// The slant FreeType's own oblique synthesis uses (about 12 degrees).
constexpr FT_Fixed kObliqueShear = 0x0366A;
}  // namespace

// As FreeType's own emboldening: a 24th of the em (`em` in the outline's units), which also
// widens the advance.
void FontFace::Synthesise(void* glyphSlot, long em) const {
  auto* slot = static_cast<FT_GlyphSlot>(glyphSlot);
  if (synthesis_.bold) FT_Outline_EmboldenXY(&slot->outline, em / 24, em / 24);
  if (synthesis_.italic) {
    FT_Matrix shear{0x10000L, kObliqueShear, 0, 0x10000L};
    FT_Outline_Transform(&slot->outline, &shear);
  }
}

bool FontFace::Render(std::uint32_t glyphIndex, int pixelsPerEm, GlyphBitmap& out) {
  FT_Face face = AsFace(face_);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)) != 0) return false;
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  Synthesise(slot, static_cast<long>(pixelsPerEm) * 64);  // 26.6 pixels
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  out = {slot->bitmap_left, slot->bitmap_top, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
         bitmap.pitch, bitmap.buffer};
  return bitmap.pitch >= 0;
}

FontFace::FontFace(void* library, const std::filesystem::path& file, FontSynthesis synthesis)
    : library_(library), face_(nullptr), file_(file), synthesis_(synthesis) {
  FT_Face face = nullptr;
  if (const FT_Error error = FT_New_Face(static_cast<FT_Library>(library), file.c_str(), 0, &face))
    throw std::runtime_error(fmt::format("font {}: FreeType cannot open it (error {})", file.string(), error));
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    throw std::runtime_error(fmt::format("font {}: not a scalable outline font", file.string()));
  }
  face_ = face;
  unitsPerEm_ = static_cast<float>(face->units_per_EM);
  ascender_ = face->ascender / unitsPerEm_;
  descender_ = face->descender / unitsPerEm_;
  lineHeight_ = face->height / unitsPerEm_;
  hasKerning_ = FT_HAS_KERNING(face);
}

FontFace::~FontFace() {
  if (face_) FT_Done_Face(AsFace(face_));
}

std::unique_ptr<FontFace> FontFace::Derive(FontSynthesis synthesis) const {
  return std::make_unique<FontFace>(library_, file_, synthesis);
}

const GlyphMetrics& FontFace::Glyph(char32_t codepoint) {
  if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
  ++queries_;
  FT_Face face = AsFace(face_);
  GlyphMetrics m;
  m.glyphIndex = FT_Get_Char_Index(face, codepoint);
  // Unscaled, unhinted outlines: the design metrics, exact at every size.
  if (FT_Load_Glyph(face, m.glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
      Synthesise(slot, face->units_per_EM);
      if (synthesis_.bold) advance += face->units_per_EM / 24;
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      m.minX = box.xMin / unitsPerEm_;
      m.minY = box.yMin / unitsPerEm_;
      m.maxX = box.xMax / unitsPerEm_;
      m.maxY = box.yMax / unitsPerEm_;
      m.hasInk = box.xMax > box.xMin && box.yMax > box.yMin;
    } else if (synthesis_.bold) {
      advance += face->units_per_EM / 24;
    }
    m.advance = advance / unitsPerEm_;
  }
  return glyphs_.emplace(codepoint, m).first->second;
}

float FontFace::Kerning(std::uint32_t leftGlyph, std::uint32_t rightGlyph) {
  if (!hasKerning_ || leftGlyph == 0 || rightGlyph == 0) return 0;
  const std::uint64_t key = (static_cast<std::uint64_t>(leftGlyph) << 32) | rightGlyph;
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  ++queries_;
  FT_Vector delta{0, 0};
  FT_Get_Kerning(AsFace(face_), leftGlyph, rightGlyph, FT_KERNING_UNSCALED, &delta);
  return kerning_.emplace(key, delta.x / unitsPerEm_).first->second;
}

}  // namespace vorn
