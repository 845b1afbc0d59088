#pragma once
// Where the training's movie player reads a movie address from. Device paths ("/sdcard/...",
// "/storage/emulated/0/...") are the device's files and go through the device storage, which
// keeps them inside the application's storage areas; http(s):// and file:// addresses are
// played as given. Anything else is refused, so no preference can hand the decoder another of
// its protocols (pipes, concatenations, devices).
#include <string>
#include <string_view>
#include <variant>

namespace android {
class DeviceStorage;
}

namespace vantrel::pico {

struct RefusedMovieAddress {
  std::string reason;
};

// The address the player opens, or why there is none. `storage` may be null (no device files).
std::variant<std::string, RefusedMovieAddress> PlayableMovieAddress(std::string_view address,
                                                                   const android::DeviceStorage* storage);

}  // namespace vantrel::pico
