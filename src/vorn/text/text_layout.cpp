#include "vorn/text/text_layout.hpp"

#include <algorithm>

#include "vorn/text/utf8.hpp"

namespace vorn {

void TextGeometry::Clear() {
  vertices.clear();
  normals.clear();
  uv.clear();
  colors.clear();
  triangles.clear();
  ink = Bounds();
  lineWidths.clear();
}

namespace {

// Walks one line's glyphs with their pen positions (em units), each from the face of the
// font's chain that has it, kerning applied between neighbours from the same face.
// `visit(face, metrics, penX)`; returns the line's width and moves `position` past the line's
// end ("\n", "\r\n" or "\r") or to the end of the text.
template <class Visit>
float WalkLine(std::string_view text, std::size_t& position, Font& font, FontStyle style, int tabSize, Visit&& visit) {
  float pen = 0;
  const FontFace* previousFace = nullptr;
  std::uint32_t previous = 0;
  while (position < text.size()) {
    const char32_t cp = utf8::Next(text, position);
    if (cp == U'\n') break;
    if (cp == U'\r') {
      if (position < text.size() && text[position] == '\n') ++position;
      break;
    }
    if (cp == U'\t') {
      pen += font.Find(U' ', style).glyph->advance * static_cast<float>(std::max(0, tabSize));
      previousFace = nullptr;
      continue;
    }
    const Font::FaceGlyph found = font.Find(cp, style);
    if (found.face == previousFace) pen += found.face->Kerning(previous, found.glyph->glyphIndex);
    visit(*found.face, *found.glyph, pen);
    pen += found.glyph->advance;
    previousFace = found.face;
    previous = found.glyph->glyphIndex;
  }
  return pen;
}

float HorizontalAnchor(TextAnchor anchor) {
  switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft:
      return 0;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return 0.5f;
    default:
      return 1;
  }
}

float VerticalAnchor(TextAnchor anchor) {
  switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
      return 0;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return 0.5f;
    default:
      return 1;
  }
}

}  // namespace

void LayOutText(std::string_view text, Font& font, FontStyle style, const TextLayoutSettings& s, TextGeometry& out) {
  out.Clear();
  if (text.empty()) return;
  // (A byte of a longer UTF-8 sequence is never an ASCII digit.)
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) font.PrepareDigits(style);
  // Line spacing and the block's height come from the font's own face.
  FontFace& face = font.face(style);

  // Pass 1: line widths.
  float blockWidth = 0;
  for (std::size_t position = 0;;) {
    const float width = WalkLine(text, position, font, style, s.tabSize, [](FontFace&, const GlyphMetrics&, float) {});
    out.lineWidths.push_back(width);
    blockWidth = std::max(blockWidth, width);
    if (position >= text.size()) {
      if (text.back() == '\n' || text.back() == '\r') out.lineWidths.push_back(0);
      break;
    }
  }
  const int lines = static_cast<int>(out.lineWidths.size());
  const float advance = face.lineHeight() * s.lineSpacing;
  const float blockHeight = face.ascender() - face.descender() + advance * static_cast<float>(lines - 1);
  const float left = -HorizontalAnchor(s.anchor) * blockWidth;
  const float top = VerticalAnchor(s.anchor) * blockHeight;
  const float alignShare = s.alignment == TextAlignment::Left ? 0 : s.alignment == TextAlignment::Center ? 0.5f : 1;

  // Pass 2: one quad per inked glyph, drawn from the atlas by the face it came from.
  const float em = s.emSize;
  const float margin = GlyphAtlas::kQuadMarginEm;
  GlyphAtlas& atlas = font.atlas();
  Vector3 inkMin(0), inkMax(0);
  std::size_t position = 0;
  for (int line = 0; line < lines && position <= text.size(); ++line) {
    const float x0 = left + (blockWidth - out.lineWidths[static_cast<size_t>(line)]) * alignShare;
    const float baseline = top - face.ascender() - advance * static_cast<float>(line);
    WalkLine(text, position, font, style, s.tabSize, [&](FontFace& from, const GlyphMetrics& g, float pen) {
      if (!g.hasInk) return;
      const float xa = (x0 + pen + g.minX) * em, xb = (x0 + pen + g.maxX) * em;
      const float ya = (baseline + g.minY) * em, yb = (baseline + g.maxY) * em;
      const bool first = out.vertices.empty();
      inkMin = first ? Vector3(xa, ya, 0) : glm::min(inkMin, Vector3(xa, ya, 0));
      inkMax = first ? Vector3(xb, yb, 0) : glm::max(inkMax, Vector3(xb, yb, 0));
      const float xl = xa - margin * em, xr = xb + margin * em, yl = ya - margin * em, yh = yb + margin * em;
      const int base = static_cast<int>(out.vertices.size());
      out.vertices.insert(out.vertices.end(), {{xl, yl, 0}, {xl, yh, 0}, {xr, yh, 0}, {xr, yl, 0}});
      for (int i = 0; i < 4; ++i) {
        out.normals.emplace_back(0, 0, -1);
        out.colors.push_back(s.color);
      }
      const GlyphUV& uv = atlas.Find(from, g);
      out.uv.insert(out.uv.end(), {{uv.min.x, uv.min.y}, {uv.min.x, uv.max.y}, {uv.max.x, uv.max.y}, {uv.max.x, uv.min.y}});
      out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    });
    if (position >= text.size()) break;
  }
  if (!out.vertices.empty()) out.ink = Bounds::FromMinMax(inkMin, inkMax);
}

std::vector<char32_t> MissingGlyphs(std::string_view text, Font& font, FontStyle style) {
  std::vector<char32_t> missing;
  for (std::size_t position = 0; position < text.size();) {
    const char32_t cp = utf8::Next(text, position);
    if (cp == U'\n' || cp == U'\r' || cp == U'\t' || font.CanDraw(cp, style)) continue;
    if (std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
  }
  return missing;
}

}  // namespace vorn
