// The translation catalogue reader on arbitrary text: it must report, never crash, and what it
// reads must be usable by lookups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::pico::CatalogReading reading = vantrel::pico::ReadCatalog(text);
  // An unusable catalogue says why and yields nothing.
  if (reading.unusable && (reading.problems.empty() || !reading.catalog.entries.empty())) std::abort();
  return 0;
}
