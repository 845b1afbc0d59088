#include "android/intent.hpp"

namespace android {

Intent& Intent::setPackage(std::string packageName) {
  package_ = std::move(packageName);
  return *this;
}

Intent& Intent::putExtra(const std::string& name, std::string value) {
  extras_.insert_or_assign(name, std::move(value));
  return *this;
}

Intent& Intent::putExtra(const std::string& name, std::int64_t value) {
  extras_.insert_or_assign(name, value);
  return *this;
}

std::int64_t Intent::getLongExtra(std::string_view name, std::int64_t defaultValue) const {
  auto it = extras_.find(name);
  if (it == extras_.end()) return defaultValue;
  const auto* value = std::get_if<std::int64_t>(&it->second);
  return value ? *value : defaultValue;
}

std::optional<std::string> Intent::getStringExtra(std::string_view name) const {
  auto it = extras_.find(name);
  if (it == extras_.end()) return std::nullopt;
  const auto* value = std::get_if<std::string>(&it->second);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace android
