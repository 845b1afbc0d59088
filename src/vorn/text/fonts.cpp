#include "vorn/text/fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

#include "fmt/format.h"
#include "vorn/core/engine.hpp"
#include "vorn/render/shaders.hpp"

namespace vorn {

namespace {
constexpr std::string_view kRegularSuffix = "-Regular";
}

Fonts::Fonts(Engine& engine) : engine_(engine) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType cannot be initialised");
  library_ = library;
  atlas_ = std::make_unique<GlyphAtlas>(&engine.console());
}

Fonts::~Fonts() {
  fonts_.clear();  // faces before the library (the atlas only keys on them)
  FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Fonts& Fonts::Of(Engine& engine) { return engine.Extension<Fonts>(); }

Font* Fonts::Default() {
  Font* font = Load(kDefaultFontPath);
  if (!font && !reportedMissingDefault_) {
    reportedMissingDefault_ = true;
    engine_.console().LogError(fmt::format("default font {} not found in the resources; texts stay empty",
                                           kDefaultFontPath));
  }
  return font;
}

Font* Fonts::Load(std::string_view path) {
  if (auto it = fonts_.find(path); it != fonts_.end()) return it->second.get();
  const Resources& resources = engine_.resources();
  const auto find = [&](std::string_view p) { return resources.Find(p, {".ttf", ".otf"}); };
  const auto regular = find(path);
  if (!regular) return nullptr;
  Font::Files files{*regular, {}, {}, {}};
  if (path.ends_with(kRegularSuffix)) {
    const std::string base(path.substr(0, path.size() - kRegularSuffix.size()));
    files.bold = find(base + "-Bold");
    files.italic = find(base + "-Italic");
    files.boldItalic = find(base + "-BoldItalic");
  }
  Font* font = nullptr;
  try {
    font = fonts_
               .emplace(std::string(path),
                        std::make_unique<Font>(library_, regular->stem().string(), std::move(files),
                                               Shaders::Of(engine_).Find(BuiltinShaders::Text), *atlas_))
               .first->second.get();
  } catch (const std::runtime_error& e) {
    engine_.console().LogError(e.what());
    return nullptr;
  }
  // Once it is in the map, so that a fallback that falls back to it in turn finds it.
  ChainFallbacks(*font, path);
  return font;
}

void Fonts::ChainFallbacks(Font& font, std::string_view path) {
  if (path == kDefaultFontPath) {
    if (font.CanDraw(U'\u05D0')) return;
    if (Font* hebrew = Load(kHebrewFontPath); hebrew && hebrew != &font) font.SetFallbacks({hebrew});
    return;
  }
  Font* fallback = Load(kDefaultFontPath);
  if (!fallback) return;
  std::vector<Font*> chain{fallback};
  for (Font* further : fallback->fallbacks())
    if (further != &font) chain.push_back(further);
  font.SetFallbacks(std::move(chain));
}

}  // namespace vorn
