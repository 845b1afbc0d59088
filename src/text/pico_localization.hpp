#pragma once
// The interface language and what turns an English text of the code into what a text mesh
// shows: catalogue lookup, display order for right-to-left languages, the font. Static because
// the interface language is process-wide; main thread only, so nothing here is locked.
//
// The catalogue (and the Arabic font) are resources of the engine given to Attach; until an
// engine is attached they count as missing.
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

namespace vorn {
class Engine;
class Font;
}

namespace vantrel::pico {

class PicoLocalization {
 public:
  PicoLocalization() = delete;

  // One translation of the catalogue; every text in logical (typed) order, Arabic unshaped.
  struct Entry {
    std::string en;  // the lookup key, exactly as the code writes it
    std::string he;
    std::string ar;
    std::string ru;
    std::string es;
    std::string fr;
  };
  struct Catalog {
    std::vector<Entry> entries;
  };

  static constexpr std::string_view kCatalogResource = "PicoUiCatalog";
  static constexpr std::string_view kArabicFontResource = "Fonts/NotoSansArabic-Regular";

  // The interface language: "en", "he", "ar", "ru", "es" or "fr". Set it only to what
  // Normalize returns.
  static inline std::string Language = "he";

  // The six codes pass ("iw" is the older code of Hebrew); anything else becomes "he".
  static std::string Normalize(std::string_view value);
  // Hebrew and Arabic are written right to left.
  static bool Rtl();

  // The entry's text in `language` (one of Normalize's codes; empty when the entry lacks it).
  static const std::string& Translation(const Entry& entry, std::string_view language);
  // The catalogue's translation of `english` into Language (empty when the entry lacks it);
  // without an entry the in-code `hebrew` variant in Hebrew when there is one, else `english`.
  static std::string Logical(std::string_view english, std::string_view hebrew);
  // What a left-to-right text mesh must show for `logical` text in `language`: Arabic shaped
  // and in visual order, Hebrew (a text with a letter of the Hebrew block) in visual order,
  // each line that holds a right-to-left letter as a right-to-left paragraph
  // (display_order.hpp); everything else unchanged.
  static std::string Visual(std::string_view language, std::string_view logical);
  static std::string Visual(std::string_view logical) { return Visual(Language, logical); }
  static std::string Label(std::string_view english, std::string_view hebrew) {
    return Visual(Logical(english, hebrew));
  }
  // "caption: value", or for right-to-left languages "value :caption"; the value is not converted.
  static std::string CaptionValue(std::string_view english, std::string_view hebrew, std::string_view value);

  // The font for Language: Noto Sans Arabic for Arabic, the engine's default font otherwise.
  // Null without an attached engine or when the font resource is missing (reported once).
  // Text meshes take the font together with its material.
  static vorn::Font* Font();

  // Where the catalogue and the fonts are loaded from and where its problems are reported.
  static void Attach(vorn::Engine& engine);
  // Forgets `engine` if it is the attached one (call before it is destroyed).
  static void Detach(const vorn::Engine& engine);
  // Back to the state of a fresh process: Language "he", no catalogue, no engine.
  static void Reset();
};

BOOST_DESCRIBE_STRUCT(PicoLocalization::Entry, (), (en, he, ar, ru, es, fr))
BOOST_DESCRIBE_STRUCT(PicoLocalization::Catalog, (), (entries))

}  // namespace vantrel::pico
