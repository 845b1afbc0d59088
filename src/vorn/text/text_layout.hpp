#pragma once
// Lays a text out into glyph quads from a font's metrics, in the text mesh's local space:
// +x to the right, +y up, quads in the z = 0 plane facing -z. Each character is measured and
// drawn with the face it comes from: the font's own, or the first fallback that has a glyph for
// it (a missing-glyph box from the font's own face when none has).
//
// The block: each line's width is the sum of its advances and kerning (a tab is `tabSize`
// spaces); the block is as wide as its widest line and reaches from the first line's ascender
// down to the last line's descender of the font's own face, lines `lineHeight * lineSpacing`
// apart. The anchor puts
// the block's left / centre / right and upper / middle / lower edge at the origin; the
// alignment places each line within the block. Each glyph with ink gets one quad spanning its
// ink box grown by GlyphAtlas::kQuadMarginEm (room for the halo the text shader draws around
// it); the geometry's `ink` box is the text's true ink extent.
#include <string_view>
#include <vector>

#include "vorn/core/math.hpp"
#include "vorn/physics/bounds.hpp"
#include "vorn/text/font.hpp"

namespace vorn {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextAlignment { Left, Center, Right };

struct TextLayoutSettings {
  float emSize = 1;  // scene units per em
  TextAnchor anchor = TextAnchor::UpperLeft;
  TextAlignment alignment = TextAlignment::Left;
  float lineSpacing = 1;
  int tabSize = 4;
  Color color = Color::White();
};

// Output buffers, kept between layouts so relaying out a text of the same length allocates
// nothing.
struct TextGeometry {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<int> triangles;
  Bounds ink;  // around every glyph's ink box (empty, at the origin, for a text without ink)
  std::vector<float> lineWidths;  // scratch
  void Clear();
};

// `text` is UTF-8; "\n", "\r\n" and a lone "\r" each break a line. Texture coordinates come
// from the font's glyph atlas, which gets any glyph it does not hold yet.
void LayOutText(std::string_view text, Font& font, FontStyle style, const TextLayoutSettings& settings,
                TextGeometry& out);

// The characters of `text` that neither `font` nor any of its fallbacks has a glyph for (they
// would show as missing-glyph boxes), each once, in the order they first appear. Line ends
// and tabs are not drawn and never missing.
std::vector<char32_t> MissingGlyphs(std::string_view text, Font& font, FontStyle style = FontStyle::Normal);

}  // namespace vorn
