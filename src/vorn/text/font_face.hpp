#pragma once
// One FreeType face in one style, with the metrics layout needs, in em units (1 = the font's
// em), so one cache serves every font size. Each glyph and kerning pair is asked of FreeType
// once; later layouts read the cache.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>

namespace vorn {

struct GlyphMetrics {
  std::uint32_t glyphIndex = 0;
  float advance = 0;
  // Ink box relative to the pen position on the baseline; empty (all 0) for blank glyphs.
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool hasInk = false;
};

// A glyph drawn by FreeType: 8-bit coverage, `rows` rows of `pitch` bytes, the top row first;
// its left column lies `left` pixels right of the pen, its top row `top` pixels above the
// baseline. Valid until the face draws again.
struct GlyphBitmap {
  int left = 0, top = 0, width = 0, rows = 0, pitch = 0;
  const unsigned char* buffer = nullptr;
};

// Styles FreeType makes from the outline when the font has no face of its own for them.
struct FontSynthesis {
  bool bold = false;
  bool italic = false;
};

class FontFace {
 public:
  // Throws std::runtime_error naming the file when FreeType cannot open it.
  FontFace(void* library, const std::filesystem::path& file, FontSynthesis synthesis = {});
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The same font file with other synthesis flags.
  std::unique_ptr<FontFace> Derive(FontSynthesis synthesis) const;

  float ascender() const { return ascender_; }
  float descender() const { return descender_; }  // negative: below the baseline
  float lineHeight() const { return lineHeight_; }
  const std::filesystem::path& file() const { return file_; }

  // Metrics of the glyph for a code point (the font's missing-glyph box when it has none).
  const GlyphMetrics& Glyph(char32_t codepoint);
  float Kerning(std::uint32_t leftGlyph, std::uint32_t rightGlyph);
  // Draws a glyph at `pixelsPerEm`, with this face's synthesis; false when it cannot.
  bool Render(std::uint32_t glyphIndex, int pixelsPerEm, GlyphBitmap& out);
  // FreeType calls made so far (tests check that the cache is used).
  int freetypeQueries() const { return queries_; }

 private:
  void Synthesise(void* glyphSlot, long em) const;

  void* library_;
  void* face_;  // FT_Face, kept opaque so FreeType's headers stay out of this one
  std::filesystem::path file_;
  FontSynthesis synthesis_;
  float unitsPerEm_ = 1;
  float ascender_ = 0, descender_ = 0, lineHeight_ = 0;
  bool hasKerning_ = false;
  std::unordered_map<char32_t, GlyphMetrics> glyphs_;
  std::unordered_map<std::uint64_t, float> kerning_;
  int queries_ = 0;
};

}  // namespace vorn
