#pragma once
// The engine's fonts: loaded once per resource path and kept for the engine's life. The
// built-in default font, the classic engine's "Arial", is Liberation Sans (metric-compatible
// with it), from the resource "Fonts/LiberationSans-Regular" with its "-Bold" companion.
// A resource "Name-Regular" picks up "Name-Bold", "Name-Italic" and "Name-BoldItalic" when
// they exist.
//
// Fallbacks, chosen per character: every other font falls back to the default font and then
// to the default font's own fallbacks; the default font falls back to Noto Sans Hebrew
// ("Fonts/NotoSansHebrew-Regular") when it has no Hebrew letters itself. All fonts put their
// glyphs into one atlas, so a text keeps one material whichever faces draw it.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vorn/text/font.hpp"

namespace vorn {

class Engine;

class Fonts {
 public:
  static constexpr std::string_view kDefaultFontPath = "Fonts/LiberationSans-Regular";
  static constexpr std::string_view kHebrewFontPath = "Fonts/NotoSansHebrew-Regular";

  explicit Fonts(Engine& engine);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  static Fonts& Of(Engine& engine);

  // A .ttf or .otf resource by path without extension; null when missing. A file FreeType
  // cannot read is reported on the console as an error and also gives null.
  Font* Load(std::string_view path);
  // Missing default font (the set-up step makes it) is reported once as an error.
  Font* Default();
  GlyphAtlas& atlas() { return *atlas_; }

 private:
  void ChainFallbacks(Font& font, std::string_view path);

  Engine& engine_;
  void* library_ = nullptr;  // FT_Library
  bool reportedMissingDefault_ = false;
  std::unique_ptr<GlyphAtlas> atlas_;
  std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
};

}  // namespace vorn
