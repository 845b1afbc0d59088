#include "desktop/host/host_script.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "desktop/host/desktop_host.hpp"
#include "vorn/scene_file/field_binding.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace desktop {
namespace {

namespace json = boost::json;
using Kind = HostAction::Kind;

struct EventName {
  std::string_view name;
  Kind kind;
  std::initializer_list<std::string_view> keys;
};
const EventName kEvents[] = {
    {"requestReview", Kind::RequestReview, {"event"}},
    {"showTrainingSummary", Kind::ShowTrainingSummary, {"event"}},
    {"sessionVideoUrl", Kind::SessionVideoUrl, {"event", "url"}},
    {"stopTelemetry", Kind::StopTelemetry, {"event", "handle"}},
    {"setPreference", Kind::SetPreference, {"event", "file", "key", "value", "type"}},
    {"pause", Kind::Pause, {"event"}},
    {"resume", Kind::Resume, {"event"}},
};

class Reader {
 public:
  Reader(const xr::simulated::HostEntry& entry, const std::string& fileName) : entry_(entry), fileName_(fileName) {}

  HostAction Read(xr::simulated::TimeUnit unit) const {
    HostAction action;
    action.at = entry_.at;
    action.unit = unit;
    const std::string name = String("event");
    const EventName* event = nullptr;
    for (const auto& e : kEvents)
      if (e.name == name) event = &e;
    if (!event) Fail("/event", "unknown host event \"" + name + "\"");
    if (auto unknown = vorn::FindUnknownKey(entry_.fields, event->keys))
      Fail("/" + vorn::field_binding::PointerSegment(unknown->key), unknown->message + " for " + name);
    action.kind = event->kind;
    switch (action.kind) {
      case Kind::SessionVideoUrl:
        if (const json::value* url = entry_.fields.if_contains("url"); url && !url->is_null()) action.url = String("url");
        break;
      case Kind::StopTelemetry:
        if (const json::value* handle = entry_.fields.if_contains("handle")) {
          if (!handle->is_int64() || handle->get_int64() <= 0) Fail("/handle", "expected a stream handle (1, 2, ...)");
          action.handle = handle->get_int64();
        }
        break;
      case Kind::SetPreference:
        action.file = String("file");
        if (action.file.empty() || action.file.find('/') != std::string::npos)
          Fail("/file", "a preference file name cannot be empty or contain '/'");
        action.key = String("key");
        action.value = Value();
        break;
      default: break;
    }
    return action;
  }

 private:
  [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
    throw HostScriptError(fileName_ + ": " + entry_.pointer + where + ": " + problem);
  }

  std::string String(std::string_view key) const {
    const json::value* value = entry_.fields.if_contains(key);
    if (!value) Fail("", "needs \"" + std::string(key) + "\"");
    if (!value->is_string()) Fail("/" + std::string(key), "expected a string");
    return std::string(value->get_string());
  }

  PreferenceValue Value() const {
    const json::value* value = entry_.fields.if_contains("value");
    if (!value) Fail("", "needs \"value\"");
    std::string type;
    if (entry_.fields.contains("type")) type = String("type");
    else if (value->is_string()) type = "string";
    else if (value->is_bool()) type = "boolean";
    else if (value->is_int64() || value->is_uint64()) type = "int";
    else if (value->is_double()) type = "float";
    else Fail("/value", "expected a string, boolean or number");

    const auto number = [&]() -> double {
      if (!value->is_number()) Fail("/value", "expected a number for type " + type);
      return value->to_number<double>();
    };
    if (type == "string" && value->is_string()) return std::string(value->get_string());
    if (type == "boolean" && value->is_bool()) return value->get_bool();
    if (type == "int") {
      const double v = number();
      if (v < INT32_MIN || v > INT32_MAX || std::trunc(v) != v) Fail("/value", "expected a 32-bit integer");
      return static_cast<std::int32_t>(v);
    }
    if (type == "long") {
      if (!value->is_int64()) Fail("/value", "expected a 64-bit integer");
      return value->get_int64();
    }
    if (type == "float") return static_cast<float>(number());
    Fail(type == "string" || type == "boolean" ? "/value" : "/type",
         "\"" + type + "\" does not fit (types: string, boolean, int, long, float)");
  }

  const xr::simulated::HostEntry& entry_;
  const std::string& fileName_;
};

}  // namespace

std::vector<HostAction> ReadHostActions(const xr::simulated::InputScript& script) {
  std::vector<HostAction> actions;
  for (const auto& entry : script.host) actions.push_back(Reader(entry, script.fileName).Read(script.unit));
  return actions;
}

}  // namespace desktop
