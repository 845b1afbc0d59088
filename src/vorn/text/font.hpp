#pragma once
// A font loaded from the resources (fonts.hpp): its faces per style and its one shared
// material, which every text mesh drawn in this font uses. A style the font has no file for is
// synthesised from the nearest face by FreeType (emboldened and/or slanted outlines).
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

  // `library` is the FreeType library handle (owned by Fonts); `console` hears of a full glyph
  // atlas. Throws std::runtime_error when the regular face cannot be opened.
  Font(void* library, std::string name, Files files, Shader* textShader, Console* console);
  ~Font() override;

  FontFace& face(FontStyle style);
  // "Font Material": the text shader sampling the glyph atlas.
  Material& material() { return *material_; }
  GlyphAtlas& atlas() { return atlas_; }

 private:
  void* library_;
  Files files_;
  std::array<std::unique_ptr<FontFace>, 4> faces_;
  GlyphAtlas atlas_;
  std::unique_ptr<Material> material_;
};

}  // namespace vorn
