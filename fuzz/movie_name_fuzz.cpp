// Movie names and requested formats come from the host's preferences and from file names:
// resolving one must never crash and always yields one of the nine movie formats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "movie/movie_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<std::string, std::less<>> formats = {"flat", "flat_sbs", "flat_tb", "180", "180_sbs",
                                                             "180_tb", "360", "360_sbs", "360_tb"};
  if (size < 4) return 0;
  const int width = data[0] * 64;
  const int height = data[1] * 64;
  const size_t split = 4 + (size - 4) * data[2] / 256;
  const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string_view path = rest.substr(0, split - 4);
  const std::string_view requested = rest.substr(split - 4);
  const std::string format = vantrel::PicoMovieFormat::Resolve(path, width, height, requested);
  if (!formats.count(format)) std::abort();
  return 0;
}
