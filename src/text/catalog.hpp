#pragma once
// Reading the translation catalogue text. Members are read by name; unknown ones are ignored
// and absent ones stay empty. Whatever is malformed is reported with where it is and skipped,
// so one bad entry costs only itself.
#include <string>
#include <string_view>
#include <vector>

#include "text/pico_localization.hpp"

namespace vantrel::pico {

struct CatalogReading {
  PicoLocalization::Catalog catalog;
  // One line per problem ("entry 3: member \"he\" is not text; left empty").
  std::vector<std::string> problems;
  // The text was not JSON or had no "entries" array, so nothing could be read.
  bool unusable = false;
};

CatalogReading ReadCatalog(std::string_view json);

}  // namespace vantrel::pico
