#pragma once
// android.content.Intent as the system uses it: an action, a target package and extras.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace android {

class Intent {
 public:
  using Extra = std::variant<std::int64_t, std::string>;

  Intent() = default;
  explicit Intent(std::string action) : action_(std::move(action)) {}

  const std::string& getAction() const { return action_; }
  const std::string& getPackage() const { return package_; }
  Intent& setPackage(std::string packageName);

  Intent& putExtra(const std::string& name, std::string value);
  Intent& putExtra(const std::string& name, const char* value) { return putExtra(name, std::string(value)); }
  // Integers are stored as long extras (the only kind the system reads).
  Intent& putExtra(const std::string& name, std::int64_t value);
  Intent& putExtra(const std::string& name, int value) { return putExtra(name, std::int64_t{value}); }
  // As on Android: the default when the extra is missing or holds another type.
  std::int64_t getLongExtra(std::string_view name, std::int64_t defaultValue) const;
  // Absent (Java's null) when missing or of another type.
  std::optional<std::string> getStringExtra(std::string_view name) const;

  const std::map<std::string, Extra, std::less<>>& extras() const { return extras_; }

 private:
  std::string action_;
  std::string package_;
  std::map<std::string, Extra, std::less<>> extras_;
};

}  // namespace android
