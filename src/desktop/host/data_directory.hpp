#pragma once
// The desktop host's data directory: everything a run writes lives under it.
//   shared_prefs/NAME.xml   shared preferences, in Android's format
//   events.jsonl            host notifications and broadcasts, one JSON object per line
//   telemetry/stream-N.vtlm telemetry streams
//   sdcard/                 the device's shared storage ("/sdcard", "/storage/emulated/0")
//   files/                  the application's private persistent-data directory
#include <filesystem>
#include <memory>
#include <string>

#include "android/device_storage.hpp"

namespace desktop {

class DataDirectory {
 public:
  // Creates the directory and its parts where they are missing, private to the user; a
  // directory that is already there keeps its permissions.
  explicit DataDirectory(std::filesystem::path root);
  // $XDG_DATA_HOME/vantrel, else ~/.local/share/vantrel.
  static std::filesystem::path DefaultRoot();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path sharedPrefs() const { return root_ / "shared_prefs"; }
  std::filesystem::path eventsFile() const { return root_ / "events.jsonl"; }
  std::filesystem::path telemetry() const { return root_ / "telemetry"; }
  std::filesystem::path sharedStorage() const { return root_ / "sdcard"; }
  std::filesystem::path privateFiles() const { return root_ / "files"; }

 private:
  std::filesystem::path root_;
};

// Device paths of `packageName` mapped into the data directory; anything else is refused.
std::unique_ptr<android::DeviceStorage> CreateDataDirectoryStorage(const DataDirectory& directory,
                                                                   const std::string& packageName);

}  // namespace desktop
