// `vantrel text`: what the system shows for a text in a language, so that a translator can
// check a catalogue entry: translated (--logical), converted for a left-to-right text mesh
// (--visual), or both (--label, the default, as the scenes do). Any character that neither the
// language's font nor its fallbacks can draw is reported, and --picture draws the texts as the
// headset does.
#include <boost/json.hpp>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "command.hpp"
#include "commands/language_option.hpp"
#include "commands/text_picture.hpp"
#include "resource_roots.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/json_writer.hpp"
#include "vorn/text/font.hpp"
#include "vorn/text/text_layout.hpp"

namespace vantrel::app {
namespace {

using vantrel::pico::PicoLocalization;

enum class Shown { Label, Logical, Visual };

struct TextOptions {
  std::string language;
  Shown shown = Shown::Label;
  bool json = false;
  std::string picture;
  std::vector<std::string> texts;
};

// "NotoSansArabic-Regular, LiberationSans-Regular": the faces a text in `font` is drawn from.
std::string Chain(vorn::Font& font) {
  std::string names = font.name();
  for (const vorn::Font* fallback : font.fallbacks()) names += ", " + fallback->name();
  return names;
}

// Says on stderr which characters of `display` no face can draw; false when there are any.
bool CheckDrawable(vorn::Font& font, const std::string& text, const std::string& display) {
  const std::vector<char32_t> missing = vorn::MissingGlyphs(display, font);
  if (missing.empty()) return true;
  std::string codes;
  for (char32_t c : missing) codes += fmt::format("{}U+{:04X}", codes.empty() ? "" : ", ", static_cast<uint32_t>(c));
  fmt::print(stderr, "text: \"{}\" in \"{}\": no glyph for {} in {}\n", text, PicoLocalization::Language, codes,
             Chain(font));
  return false;
}

int ShowTexts(const TextOptions& options) {
  vorn::Engine engine(nullptr, ResourceRoots());
  vorn::StderrSink sink;
  engine.console().AddSink(&sink);
  PicoLocalization::Attach(engine);
  PicoLocalization::Language = PicoLocalization::Normalize(options.language);
  vorn::Font* font = PicoLocalization::Font();  // says so when it is missing
  int exitCode = font ? kExitOk : kExitFailure;
  std::vector<std::string> displayed;
  for (const std::string& text : options.texts) {
    std::string result;
    switch (options.shown) {
      case Shown::Label: result = PicoLocalization::Label(text, ""); break;
      case Shown::Logical: result = PicoLocalization::Logical(text, ""); break;
      case Shown::Visual: result = PicoLocalization::Visual(text); break;
    }
    fmt::print("{}\n", options.json ? vorn::JsonText(boost::json::string(result)) : result);
    displayed.push_back(options.shown == Shown::Logical ? PicoLocalization::Visual(result) : result);
    if (font && !CheckDrawable(*font, text, displayed.back())) exitCode = kExitFailure;
  }
  if (font && !options.picture.empty()) {
    try {
      WriteTextPicture(engine, *font, displayed, options.picture);
    } catch (const std::exception& e) {
      fmt::print(stderr, "text: no picture: {}\n", e.what());
      exitCode = kExitFailure;
    }
  }
  PicoLocalization::Detach(engine);
  engine.console().RemoveSink(&sink);
  return exitCode;
}

const CommandRegistration registration("text", [](CLI::App& parent, int& exitCode) {
  auto* cmd = parent.add_subcommand(
      "text", "Show texts as a language displays them (checks catalogue entries); exits 1 when a character cannot be drawn");
  static TextOptions options;
  static bool logical = false;
  static bool visual = false;
  static bool label = false;
  cmd->add_option("--language,--lang", options.language, "Interface language (as vantrel run --language)")
      ->required()
      ->check(InterfaceLanguage());
  auto* labelFlag = cmd->add_flag("--label", label, "Translate, then convert for display (the default)");
  auto* logicalFlag = cmd->add_flag("--logical", logical, "Only translate: the catalogue text in logical order");
  auto* visualFlag = cmd->add_flag("--visual", visual, "Only convert: TEXT is taken as logical text");
  labelFlag->excludes(logicalFlag)->excludes(visualFlag);
  logicalFlag->excludes(visualFlag);
  cmd->add_flag("--json", options.json, "Print each result as a JSON string");
  cmd->add_option("--picture", options.picture,
                  "Also draw the display texts, one per line, in the language's font as the headset does, into "
                  "this PNG file");
  cmd->add_option("TEXT", options.texts, "English catalogue keys (or logical text with --visual)")->required();
  cmd->callback([&exitCode] {
    options.shown = logical ? Shown::Logical : visual ? Shown::Visual : Shown::Label;
    exitCode = ShowTexts(options);
  });
});

}  // namespace
}  // namespace vantrel::app
