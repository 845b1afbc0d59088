#pragma once
// The catalogue the application ships, read as the engine reads it.
#include <fstream>
#include <sstream>

#include "text/catalog.hpp"

namespace vantrel::pico::testing {

inline CatalogReading ReadShippedCatalog() {
  std::ifstream in(VANTREL_ASSETS_DIR "/PicoUiCatalog.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return ReadCatalog(text.str());
}

}  // namespace vantrel::pico::testing
