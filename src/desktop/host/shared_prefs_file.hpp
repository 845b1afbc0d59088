#pragma once
// Android's shared-preference files (shared_prefs/NAME.xml), element for element as Android
// writes them, so that a file pulled from a headset reads here and one written here reads
// there:
//   <?xml version='1.0' encoding='utf-8' standalone='yes' ?>
//   <map>
//       <string name="k">text</string>
//       <boolean name="k" value="true" />
//       ...
//   </map>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace desktop {

struct PreferenceNull {
  friend bool operator==(PreferenceNull, PreferenceNull) { return true; }
};
using PreferenceSet = std::vector<std::string>;
using PreferenceValue = std::variant<bool, std::int32_t, std::int64_t, float, std::string, PreferenceSet, PreferenceNull>;
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// The element a value is stored as: "string", "boolean", "int", "long", "float", "set", "null".
const char* PreferenceElementName(const PreferenceValue& value);

// The file's text for `values`, as Android writes it.
std::string FormatSharedPrefs(const PreferenceMap& values);
// Java's Float.toString: "1.5", "1.0", "1.0E10", "1.0E-5", "NaN", "Infinity".
std::string JavaFloatToString(float value);

struct SharedPrefsRead {
  PreferenceMap values;
  // Why the file could not be read; the values are then empty, as on Android.
  std::optional<std::string> problem;
};
// A missing file is an empty map. A NAME.xml.bak left by an interrupted write replaces the file
// first, as Android does on load.
SharedPrefsRead ReadSharedPrefsFile(const std::filesystem::path& file);
SharedPrefsRead ParseSharedPrefs(const std::string& text);

// Writes through a private (0600) temporary file renamed over the old one, so a reader sees the
// old file or the new one, never a part. False when it could not be written.
bool WriteSharedPrefsFile(const std::filesystem::path& file, const PreferenceMap& values, std::string* error = nullptr);

}  // namespace desktop
