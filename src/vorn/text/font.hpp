#pragma once
// A font loaded from the resources (fonts.hpp): its faces per style, the fonts it falls back to
// for characters it has no glyph for, and its one shared material, which every text mesh drawn
// in this font uses. The material samples the engine's one glyph atlas, so a text drawn partly
// from fallback faces is still one mesh with one material. A style the font has no file for is
// synthesised from the nearest face by FreeType (emboldened and/or slanted outlines).
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorn/core/object.hpp"
#include "vorn/render/material.hpp"
#include "vorn/text/font_face.hpp"
#include "vorn/text/glyph_atlas.hpp"

namespace vorn {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Font final : public Object {
 public:
  // The size a text mesh with font size 0 uses.
  static constexpr int kDefaultSize = 16;

  struct Files {
    std::filesystem::path regular;
    std::optional<std::filesystem::path> bold, italic, boldItalic;
  };

  // A glyph and the face it comes from.
  struct FaceGlyph {
    FontFace* face;
    const GlyphMetrics* glyph;
  };

  // `library` is the FreeType library handle and `atlas` the glyph atlas, both owned by Fonts,
  // which outlives the font. Throws std::runtime_error when the regular face cannot be opened.
  Font(void* library, std::string name, Files files, Shader* textShader, GlyphAtlas& atlas);
  ~Font() override;

  FontFace& face(FontStyle style);
  // Tried in order, in the same style, for a character this font has no glyph for.
  const std::vector<Font*>& fallbacks() const { return fallbacks_; }
  void SetFallbacks(std::vector<Font*> fallbacks) { fallbacks_ = std::move(fallbacks); }
  // The glyph for `codepoint` from this font's face or else the first fallback's that has one;
  // this face's missing-glyph box when none has.
  FaceGlyph Find(char32_t codepoint, FontStyle style);
  // Whether this font or a fallback has a glyph for `codepoint`.
  bool CanDraw(char32_t codepoint, FontStyle style = FontStyle::Normal);
  // Puts the ten digits of the style into the atlas, once: a text that shows a number (a
  // countdown, a reading) shows the other digits later, and a glyph drawn into the atlas
  // mid-session costs that frame.
  void PrepareDigits(FontStyle style);
  // "Font Material": the text shader sampling the glyph atlas, told the atlas's scale and
  // halo reach so it draws the halo around light text.
  Material& material() { return *material_; }
  GlyphAtlas& atlas() { return atlas_; }

 private:
  void* library_;
  Files files_;
  std::array<std::unique_ptr<FontFace>, 4> faces_;
  std::vector<Font*> fallbacks_;
  std::array<bool, 4> digitsPrepared_{};
  GlyphAtlas& atlas_;
  std::unique_ptr<Material> material_;
};

}  // namespace vorn
