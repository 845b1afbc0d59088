#pragma once
// android.content.SharedPreferences and its Editor, as reached through the Java bridge. A read
// of a key stored as another type throws AndroidJavaException (Android's ClassCastException),
// as on the headset; a missing key gives the default.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace android {

class SharedPreferences {
 public:
  class Editor {
   public:
    virtual ~Editor() = default;
    virtual Editor& putString(const std::string& key, const std::string& value) = 0;
    virtual Editor& putBoolean(const std::string& key, bool value) = 0;
    virtual Editor& putInt(const std::string& key, std::int32_t value) = 0;
    virtual Editor& putLong(const std::string& key, std::int64_t value) = 0;
    virtual Editor& putFloat(const std::string& key, float value) = 0;
    virtual Editor& remove(const std::string& key) = 0;
    virtual Editor& clear() = 0;
    // Writes the changes synchronously; false when they could not be stored.
    virtual bool commit() = 0;
  };

  virtual ~SharedPreferences() = default;
  virtual bool contains(const std::string& key) const = 0;
  virtual bool getBoolean(const std::string& key, bool defValue) const = 0;
  virtual std::int32_t getInt(const std::string& key, std::int32_t defValue) const = 0;
  virtual std::int64_t getLong(const std::string& key, std::int64_t defValue) const = 0;
  virtual float getFloat(const std::string& key, float defValue) const = 0;
  // Absent stands for Java's null (a stored <null/> or a null default).
  virtual std::optional<std::string> getString(const std::string& key,
                                               const std::optional<std::string>& defValue) const = 0;
  virtual std::unique_ptr<Editor> edit() = 0;
};

}  // namespace android
