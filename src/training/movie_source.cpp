/*
 * Turns a movie address into a string to open or a refusal with its reason. The scheme is tested
 * first, then the leading slash, and only then is the storage used.
 */
#include "training/movie_source.hpp"

#include <fmt/format.h>

#include <cctype>

#include "android/device_storage.hpp"

namespace vantrel::pico {
namespace {

// URL schemes are case-insensitive.
bool HasScheme(std::string_view address, std::string_view scheme) {
  if (address.size() < scheme.size()) return false;
  // Only the address is lowered, so `scheme` must be passed in lower case.
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  return true;
}

}  // namespace

std::variant<std::string, RefusedMovieAddress> PlayableMovieAddress(std::string_view address,
                                                                   const android::DeviceStorage* storage) {
  if (HasScheme(address, "http://") || HasScheme(address, "https://") || HasScheme(address, "file://"))
    return std::string(address);
  if (!address.starts_with('/'))
    return RefusedMovieAddress{
        fmt::format("\"{}\" is neither a device path nor an http(s):// or file:// address", address)};
  // Tested this late so that web and file addresses work without a storage.
  if (!storage) return RefusedMovieAddress{fmt::format("no device storage to find \"{}\" in", address)};
  try {
    return storage->Resolve(address).string();
  } catch (const android::DevicePathError& e) {
    return RefusedMovieAddress{e.what()};
  }
}

}  // namespace vantrel::pico
