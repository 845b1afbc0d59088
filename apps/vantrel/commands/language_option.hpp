#pragma once
// The interface languages a --language option takes. The host turns any other code into
// Hebrew, so a typo on the command line ("EN", "en-US") would quietly give a right-to-left
// interface: the option refuses it instead.
#include <CLI/CLI.hpp>

namespace vantrel::app {

inline CLI::IsMember InterfaceLanguage() { return CLI::IsMember({"en", "he", "iw", "ar", "ru", "es", "fr"}); }

}  // namespace vantrel::app
