#include "text/pico_localization.hpp"

#include <fmt/format.h>

#include <array>
#include <unordered_map>

#include "text/catalog.hpp"
#include "text/display_order.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/text/fonts.hpp"

namespace vantrel::pico {
namespace {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct State {
  vorn::Engine* engine = nullptr;
  // Keyed by the exact English text.
  std::unordered_map<std::string, PicoLocalization::Entry, StringHash, std::equal_to<>> entries;
  // The resource was there and has been read (well or not): it is not read again.
  bool catalogRead = false;
  bool missingFontReported = false;
};

State& state() {
  static State s;
  return s;
}

void ReportCatalogProblem(vorn::Engine& engine, std::string_view problem) {
  engine.console().LogError(
      fmt::format("[PicoLocalization] Catalogue \"{}\": {}", PicoLocalization::kCatalogResource, problem));
}

void EnsureCatalog() {
  State& s = state();
  if (s.catalogRead || !s.engine) return;
  const auto text = s.engine->resources().LoadText(PicoLocalization::kCatalogResource);
  if (!text) return;  // tried again on the next lookup
  s.catalogRead = true;
  CatalogReading reading = ReadCatalog(*text);
  for (const std::string& problem : reading.problems) ReportCatalogProblem(*s.engine, problem);
  if (reading.unusable) ReportCatalogProblem(*s.engine, "texts are shown untranslated");
  for (PicoLocalization::Entry& entry : reading.catalog.entries) {
    std::string key = entry.en;
    s.entries.insert_or_assign(std::move(key), std::move(entry));
  }
}

}  // namespace

const std::string& PicoLocalization::Translation(const Entry& entry, std::string_view language) {
  if (language == "he") return entry.he;
  if (language == "ar") return entry.ar;
  if (language == "ru") return entry.ru;
  if (language == "es") return entry.es;
  if (language == "fr") return entry.fr;
  return entry.en;
}

std::string PicoLocalization::Normalize(std::string_view value) {
  static constexpr std::array<std::string_view, 5> kKept = {"en", "es", "ru", "fr", "ar"};
  for (std::string_view code : kKept)
    if (value == code) return std::string(code);
  return "he";  // also "iw", the older code of Hebrew
}

bool PicoLocalization::Rtl() { return Language == "he" || Language == "ar"; }

std::string PicoLocalization::Logical(std::string_view english, std::string_view hebrew) {
  EnsureCatalog();
  const auto& entries = state().entries;
  if (auto it = entries.find(english); it != entries.end()) return Translation(it->second, Language);
  if (Language == "he" && !hebrew.empty()) return std::string(hebrew);
  return std::string(english);
}

std::string PicoLocalization::Visual(std::string_view language, std::string_view logical) {
  if (logical.empty()) return {};
  if (language == "ar") return ArabicDisplayForm(logical);
  if (language != "he" || !ContainsHebrew(logical)) return std::string(logical);
  return HebrewDisplayOrder(logical);
}

std::string PicoLocalization::CaptionValue(std::string_view english, std::string_view hebrew,
                                           std::string_view value) {
  const std::string label = Label(english, hebrew);
  return Rtl() ? fmt::format("{} :{}", value, label) : fmt::format("{}: {}", label, value);
}

vorn::Font* PicoLocalization::Font() {
  State& s = state();
  if (!s.engine) return nullptr;
  vorn::Fonts& fonts = vorn::Fonts::Of(*s.engine);
  const std::string_view path = Language == "ar" ? kArabicFontResource : vorn::Fonts::kDefaultFontPath;
  vorn::Font* font = fonts.Load(path);
  if (!font && !s.missingFontReported) {
    s.missingFontReported = true;
    s.engine->console().LogError(
        fmt::format("[PicoLocalization] Font resource \"{}\" is missing; texts in \"{}\" get no font", path, Language));
  }
  return font;
}

void PicoLocalization::Attach(vorn::Engine& engine) { state().engine = &engine; }

void PicoLocalization::Detach(const vorn::Engine& engine) {
  if (state().engine == &engine) state().engine = nullptr;
}

void PicoLocalization::Reset() {
  Language = "he";
  state() = State{};
}

}  // namespace vantrel::pico
