#pragma once
// Files on the device. The system names files by their device paths ("/sdcard/Download/...",
// "/storage/emulated/0/...", the application's private directory); the storage says where such
// a path really is. The program registers one in engine.services() as android::DeviceStorage.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace android {

// A device path that leads nowhere the application may write: outside the storage areas,
// relative, or with a ".." part.
class DevicePathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DeviceStorage {
 public:
  virtual ~DeviceStorage() = default;
  // Where `devicePath` is on this machine; throws DevicePathError.
  virtual std::filesystem::path Resolve(std::string_view devicePath) const = 0;
  // The application's private persistent-data directory, as a device path.
  virtual std::string persistentDataPath() const = 0;
};

}  // namespace android
