#pragma once
// Where a player reads a movie address the host hands over (a movie preference, the session
// video). Device paths ("/sdcard/...", "/storage/emulated/0/...") are the device's files and go
// through the device storage, which keeps them inside the application's storage areas;
// http(s):// and file:// addresses are played as given. Anything else is refused, so no host
// value can hand the decoder another of its protocols (pipes, concatenations, devices).
#include <string>
#include <string_view>
#include <variant>

namespace android {
class DeviceStorage;
}

namespace vantrel::host {

struct RefusedAddress {
  std::string reason;
};

// The address the player opens, or why there is none. `storage` may be null (no device files).
std::variant<std::string, RefusedAddress> PlayableAddress(std::string_view address, const android::DeviceStorage* storage);

}  // namespace vantrel::host
