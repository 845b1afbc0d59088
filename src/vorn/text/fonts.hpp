#pragma once
// The engine's fonts: loaded once per resource path and kept for the engine's life. The
// built-in default font, the classic engine's "Arial", is Liberation Sans (metric-compatible
// with it), from the resource "Fonts/LiberationSans-Regular" with its "-Bold" companion.
// A resource "Name-Regular" picks up "Name-Bold", "Name-Italic" and "Name-BoldItalic" when
// they exist.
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

 private:
  Engine& engine_;
  void* library_ = nullptr;  // FT_Library
  bool reportedMissingDefault_ = false;
  std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts_;
};

}  // namespace vorn
