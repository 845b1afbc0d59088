#include "host/playable_address.hpp"

#include <fmt/format.h>

#include "android/device_storage.hpp"

namespace vantrel::host {
namespace {

// URL schemes are case-insensitive.
bool HasScheme(std::string_view address, std::string_view scheme) {
  if (address.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = address[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

std::variant<std::string, RefusedAddress> PlayableAddress(std::string_view address, const android::DeviceStorage* storage) {
  if (HasScheme(address, "http://") || HasScheme(address, "https://") || HasScheme(address, "file://"))
    return std::string(address);
  if (!address.starts_with('/'))
    return RefusedAddress{fmt::format("\"{}\" is neither a device path nor an http(s):// or file:// address", address)};
  if (!storage) return RefusedAddress{fmt::format("no device storage to find \"{}\" in", address)};
  try {
    return storage->Resolve(address).string();
  } catch (const android::DevicePathError& e) {
    return RefusedAddress{e.what()};
  }
}

}  // namespace vantrel::host
