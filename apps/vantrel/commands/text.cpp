// `vantrel text`: what the system shows for a text in a language, so that a translator can
// check a catalogue entry: translated (--logical), converted for a left-to-right text mesh
// (--visual), or both (--label, the default, as the scenes do).
#include <boost/json.hpp>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "command.hpp"
#include "resource_roots.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::app {
namespace {

using vantrel::pico::PicoLocalization;

enum class Shown { Label, Logical, Visual };

int ShowTexts(const std::string& language, Shown shown, bool json, const std::vector<std::string>& texts) {
  vorn::Engine engine(nullptr, ResourceRoots());
  vorn::StderrSink sink;
  engine.console().AddSink(&sink);
  PicoLocalization::Attach(engine);
  PicoLocalization::Language = PicoLocalization::Normalize(language);
  for (const std::string& text : texts) {
    std::string result;
    switch (shown) {
      case Shown::Label: result = PicoLocalization::Label(text, ""); break;
      case Shown::Logical: result = PicoLocalization::Logical(text, ""); break;
      case Shown::Visual: result = PicoLocalization::Visual(text); break;
    }
    fmt::print("{}\n", json ? boost::json::serialize(boost::json::string(result)) : result);
  }
  PicoLocalization::Detach(engine);
  engine.console().RemoveSink(&sink);
  return kExitOk;
}

const CommandRegistration registration("text", [](CLI::App& parent, int& exitCode) {
  auto* cmd = parent.add_subcommand("text", "Show texts as a language displays them (checks catalogue entries)");
  static std::string language;
  static bool logical = false;
  static bool visual = false;
  static bool label = false;
  static bool json = false;
  static std::vector<std::string> texts;
  cmd->add_option("--lang", language, "Interface language")
      ->required()
      ->check(CLI::IsMember({"en", "he", "iw", "ar", "ru", "es", "fr"}));
  auto* labelFlag = cmd->add_flag("--label", label, "Translate, then convert for display (the default)");
  auto* logicalFlag = cmd->add_flag("--logical", logical, "Only translate: the catalogue text in logical order");
  auto* visualFlag = cmd->add_flag("--visual", visual, "Only convert: TEXT is taken as logical text");
  labelFlag->excludes(logicalFlag)->excludes(visualFlag);
  logicalFlag->excludes(visualFlag);
  cmd->add_flag("--json", json, "Print each result as a JSON string");
  cmd->add_option("TEXT", texts, "English catalogue keys (or logical text with --visual)")->required();
  cmd->callback([&exitCode] {
    const Shown shown = logical ? Shown::Logical : visual ? Shown::Visual : Shown::Label;
    exitCode = ShowTexts(language, shown, json, texts);
  });
});

}  // namespace
}  // namespace vantrel::app
