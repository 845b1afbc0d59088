#pragma once
// One shared-preference file as the desktop host keeps it: loaded once into memory (as an
// Android process does), read from memory, written through on every commit. Unlike a
// process on a headset it notices when someone edits the file by hand during a run and
// loads it again, so a layout revision can be changed from outside.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "android/shared_preferences.hpp"
#include "desktop/host/shared_prefs_file.hpp"

namespace desktop {

class PreferenceStore {
 public:
  // `report` hears once about each unreadable state of the file (the map then reads empty and
  // the file stays as it is until the next successful commit), and about each failed write.
  PreferenceStore(std::filesystem::path file, std::function<void(const std::string& problem)> report);

  const std::filesystem::path& file() const { return file_; }
  // Loads the file again when it changed on disk since this store last read or wrote it.
  void Refresh();
  const PreferenceMap& values() const { return values_; }

  struct Edit {
    bool clear = false;
    std::map<std::string, std::optional<PreferenceValue>, std::less<>> changes;  // absent: remove
  };
  // Applies the edit to memory, then writes the file; false when the write failed (memory
  // keeps the change, as on Android).
  bool Commit(const Edit& edit, std::string* error = nullptr);

 private:
  struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  Stamp CurrentStamp() const;
  void Load();

  std::filesystem::path file_;
  std::function<void(const std::string&)> report_;
  PreferenceMap values_;
  Stamp stamp_;
  bool loaded_ = false;
  std::optional<std::string> lastProblem_;
};

// A read of a key stored as another type. It fails as on Android, with a ClassCastException
// that also says where: the file, the key, the type stored and the getter used.
struct PreferenceMisread {
  std::string key;
  std::string stored;  // the element it is stored as: "int", "string", ...
  std::string getter;  // "getBoolean", ...
};

// The SharedPreferences the Java bridge hands out for one use of a store; `misread` (optional)
// hears of each misread before it fails.
std::unique_ptr<android::SharedPreferences> MakeSharedPreferences(
    std::shared_ptr<PreferenceStore> store, std::function<void(const PreferenceMisread&)> misread = {});

}  // namespace desktop
