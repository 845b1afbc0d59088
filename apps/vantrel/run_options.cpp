#include "run_options.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "relay/endpoint.hpp"
#include "review/report_reading.hpp"

namespace vantrel::app {
namespace {

bool IsName(std::string_view text) {
  return !text.empty() && text.find('/') == std::string_view::npos && !text.ends_with(".json");
}

template <class T>
bool ParseInteger(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// "LEFT<sep>RIGHT" with both sides non-empty.
std::pair<std::string_view, std::string_view> Split(std::string_view text, char separator, std::string_view option,
                                                    std::string_view shape) {
  const auto at = text.find(separator);
  if (at == std::string_view::npos || at == 0)
    throw OptionError(std::string(option) + " " + std::string(text) + ": expected " + std::string(shape));
  return {text.substr(0, at), text.substr(at + 1)};
}

}  // namespace

std::filesystem::path ResolveScenePath(std::string_view scene, const std::filesystem::path& sourceDir) {
  if (IsName(scene)) return sourceDir / "assets" / "scenes" / (std::string(scene) + ".json");
  return std::filesystem::path(scene);
}

std::filesystem::path ResolveInputPath(std::string_view script, const std::filesystem::path& sourceDir) {
  if (IsName(script)) return sourceDir / "assets" / "input" / (std::string(script) + ".json");
  return std::filesystem::path(script);
}

void AddLaunchExtra(android::Intent& intent, std::string_view text) {
  const auto [name, value] = Split(text, '=', "--extra", "NAME=VALUE");
  std::int64_t number = 0;
  if (ParseInteger(value, number))
    intent.putExtra(std::string(name), number);
  else
    intent.putExtra(std::string(name), std::string(value));
}

namespace {

// FILE.KEY:TYPE=VALUE: the value read as that type, or an OptionError saying why it does not fit.
desktop::PreferenceValue TypedPreferenceValue(std::string_view type, std::string_view value, std::string_view text) {
  const auto refuse = [&](const char* what) -> desktop::PreferenceValue {
    throw OptionError(fmt::format("--pref {}: \"{}\" is not {}", text, value, what));
  };
  if (type == "string") return std::string(value);
  if (type == "boolean" || type == "bool") {
    if (value != "true" && value != "false") return refuse("true or false");
    return value == "true";
  }
  if (type == "int") {
    std::int32_t number = 0;
    return ParseInteger(value, number) ? desktop::PreferenceValue(number) : refuse("a 32-bit integer");
  }
  if (type == "long") {
    std::int64_t number = 0;
    return ParseInteger(value, number) ? desktop::PreferenceValue(number) : refuse("a 64-bit integer");
  }
  float number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size()) return refuse("a number");
  return number;
}

}  // namespace

PreferenceSetting ParsePreferenceSetting(std::string_view text) {
  constexpr std::string_view shape = "FILE.KEY=VALUE or FILE.KEY:TYPE=VALUE";
  const auto [place, value] = Split(text, '=', "--pref", shape);
  auto [file, key] = Split(place, '.', "--pref", shape);
  // A type is the word after the key's last ':' (keys such as "projection:file:///m.mp4" have
  // colons of their own).
  std::string_view type;
  if (const auto colon = key.rfind(':'); colon != std::string_view::npos) {
    static constexpr std::string_view kTypes[] = {"string", "boolean", "bool", "int", "long", "float"};
    const std::string_view word = key.substr(colon + 1);
    if (std::find(std::begin(kTypes), std::end(kTypes), word) != std::end(kTypes)) {
      type = word;
      key = key.substr(0, colon);
    }
  }
  if (key.empty()) throw OptionError("--pref " + std::string(text) + ": expected " + std::string(shape));
  PreferenceSetting setting{std::string(file), std::string(key), std::string(value)};
  std::int32_t number = 0;
  if (!type.empty())
    setting.value = TypedPreferenceValue(type, value, text);
  else if (value == "true" || value == "false")
    setting.value = value == "true";
  else if (ParseInteger(value, number))
    setting.value = number;
  return setting;
}

std::vector<std::string> CheckReviewReport(const std::filesystem::path& file) {
  const auto refuse = [&](const std::string& why) {
    return OptionError("--review-report " + file.string() + ": " + why);
  };
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) throw refuse("is a folder, not a report file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw refuse(std::string("cannot be read: ") + std::strerror(errno));
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) throw refuse(std::string("cannot be read: ") + std::strerror(errno));
  return vantrel::pico::ReadReport(text).problems;
}

vorn::SceneOverride ParseFieldOverride(std::string_view text) {
  const auto [place, value] = Split(text, '=', "--set", "Type.Field=VALUE");
  const auto [type, field] = Split(place, '.', "--set", "Type.Field=VALUE");
  if (field.empty()) throw OptionError("--set " + std::string(text) + ": expected Type.Field=VALUE");
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(value, ec);
  if (ec) parsed = boost::json::string(value);
  vorn::SceneOverride override;
  override.typeName = std::string(type);
  override.settings.emplace(field, std::move(parsed));
  override.origin = "--set " + std::string(text);
  return override;
}

vorn::SceneOverride ParseRelayOverride(std::string_view url) {
  // Read as the relay client reads its endpoint, so a port left out is ws://'s own, 80.
  std::string error;
  const auto target = relay::ParseEndpoint(url, error);
  if (!target) throw OptionError("--relay: " + error + " (expected ws://HOST:PORT/PATH)");
  if (target->port == 0) throw OptionError("--relay " + std::string(url) + ": port 0 cannot be connected to");
  vorn::SceneOverride override;
  override.typeName = std::string(kRelayClientType);
  const std::string host = target->host.find(':') == std::string::npos ? target->host : "[" + target->host + "]";
  override.settings = {{"Host", host}, {"Port", target->port}, {"Path", target->pathAndQuery}};
  override.origin = "--relay " + std::string(url);
  override.required = false;
  return override;
}

}  // namespace vantrel::app
