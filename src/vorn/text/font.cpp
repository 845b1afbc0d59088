#include "vorn/text/font.hpp"

#include <stdexcept>

namespace vorn {

Font::Font(void* library, std::string name, Files files, Shader* textShader, GlyphAtlas& atlas)
    : Object(std::move(name)), library_(library), files_(std::move(files)), atlas_(atlas) {
  faces_[static_cast<size_t>(FontStyle::Normal)] = std::make_unique<FontFace>(library_, files_.regular);
  material_ = std::make_unique<Material>(textShader, "Font Material");
  material_->SetMainTexture(&atlas_.texture());
  material_->SetFloat("_GlyphTexelsPerEm", static_cast<float>(GlyphAtlas::kPixelsPerEm));
  material_->SetFloat("_GlyphHaloReach", static_cast<float>(GlyphAtlas::kHaloReach));
}

Font::~Font() = default;

FontFace& Font::face(FontStyle style) {
  auto& slot = faces_[static_cast<size_t>(style)];
  if (slot) return *slot;
  const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  const bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
  const std::optional<std::filesystem::path>& own =
      style == FontStyle::Bold ? files_.bold : style == FontStyle::Italic ? files_.italic : files_.boldItalic;
  try {
    if (own)
      slot = std::make_unique<FontFace>(library_, *own);
    else if (italic && bold && files_.bold)
      slot = std::make_unique<FontFace>(library_, *files_.bold, FontSynthesis{false, true});
  } catch (const std::runtime_error&) {
    // An unreadable style file: synthesise the style from the regular face instead.
  }
  if (!slot) slot = faces_[0]->Derive({bold, italic});
  return *slot;
}

Font::FaceGlyph Font::Find(char32_t codepoint, FontStyle style) {
  FontFace& own = face(style);
  const GlyphMetrics& glyph = own.Glyph(codepoint);
  if (glyph.glyphIndex != 0) return {&own, &glyph};
  for (Font* fallback : fallbacks_) {
    FontFace& other = fallback->face(style);
    if (const GlyphMetrics& found = other.Glyph(codepoint); found.glyphIndex != 0) return {&other, &found};
  }
  return {&own, &glyph};
}

bool Font::CanDraw(char32_t codepoint, FontStyle style) { return Find(codepoint, style).glyph->glyphIndex != 0; }

void Font::PrepareDigits(FontStyle style) {
  bool& prepared = digitsPrepared_[static_cast<size_t>(style)];
  if (prepared) return;
  prepared = true;
  for (char32_t digit = U'0'; digit <= U'9'; ++digit) {
    const FaceGlyph found = Find(digit, style);
    if (found.glyph->hasInk) atlas_.Find(*found.face, *found.glyph);
  }
}

}  // namespace vorn
