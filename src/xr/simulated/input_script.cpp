#include "xr/simulated/input_script.hpp"

#include <algorithm>
#include <initializer_list>

#include "vorn/core/time.hpp"
#include "vorn/scene_file/field_binding.hpp"
#include "vorn/scene_file/json_text.hpp"

namespace xr::simulated {
namespace {

namespace json = boost::json;
using vorn::Quaternion;
using vorn::Vector3;

// Scripts hold no references; plain values only.
class NoReferences final : public vorn::ReferenceResolver {
 public:
  vorn::Node* ResolveNode(std::string_view) const override { return nullptr; }
  vorn::Component* ResolveComponent(std::string_view) const override { return nullptr; }
};

struct ButtonName {
  std::string_view name;
  Button button;
};
constexpr ButtonName kButtons[] = {{"HOME", Button::Home},
                                   {"APP", Button::App},
                                   {"TRIGGER", Button::Trigger},
                                   {"PRIMARY", Button::Primary},
                                   {"SECONDARY", Button::Secondary}};

class Parser {
 public:
  explicit Parser(std::string fileName) { script_.fileName = std::move(fileName); }

  InputScript Parse(const json::value& root) {
    const json::object& top = Object(root, "");
    Keys(top, "",
         {"unit", "head", "controllers", "connections", "keys", "eyeTracking", "gaze", "pupils", "openness",
          "proximity", "tracking", "host", "description"});
    if (auto* unit = top.if_contains("unit")) {
      const std::string name = Read<std::string>(*unit, "/unit");
      if (name == "seconds")
        script_.unit = TimeUnit::Seconds;
      else if (name == "frames")
        script_.unit = TimeUnit::Frames;
      else
        Fail("/unit", "expected \"seconds\" or \"frames\", found \"" + name + "\"");
    }
    if (auto* description = top.if_contains("description")) Read<std::string>(*description, "/description");

    ForEachKey(top, "head", [&](const json::object& key, const std::string& at, double time, bool step) {
      Keys(key, at, {"at", "step", "position", "rotation", "lookAt"});
      PoseKey(key, at, time, step, script_.headPosition, script_.headRotation, lookAts_[0]);
    });
    if (auto* controllers = top.if_contains("controllers")) {
      const json::array& hands = Array(*controllers, "/controllers");
      if (hands.size() > kHandCount) Fail("/controllers", "at most 2 controllers (hand 0 and hand 1)");
      for (std::size_t hand = 0; hand < hands.size(); ++hand)
        Timeline(hands[hand], "/controllers/" + std::to_string(hand),
                 [&](const json::object& key, const std::string& at, double time, bool step) {
                   Keys(key, at, {"at", "step", "position", "rotation", "lookAt"});
                   PoseKey(key, at, time, step, script_.controllerPosition[hand], script_.controllerRotation[hand],
                           lookAts_[1 + hand]);
                 });
    }
    ForEachKey(top, "connections", [&](const json::object& key, const std::string& at, double time, bool) {
      Keys(key, at, {"at", "link", "hand0", "hand1"});
      Value(key, at, "link", time, true, script_.controllerLink, false);
      Value(key, at, "hand0", time, true, script_.connected[0], false);
      Value(key, at, "hand1", time, true, script_.connected[1], false);
    });
    ForEachKey(top, "keys", [&](const json::object& key, const std::string& at, double time, bool) {
      Keys(key, at, {"at", "hand", "key", "hold"});
      KeyPress press;
      press.at = time;
      press.hand = key.contains("hand") ? Read<int>(key.at("hand"), at + "/hand") : 0;
      if (press.hand < 0 || press.hand >= kHandCount) Fail(at + "/hand", "expected 0 or 1");
      if (!key.contains("key")) Fail(at, "a key press needs a \"key\"");
      const std::string name = Read<std::string>(key.at("key"), at + "/key");
      auto found = std::find_if(std::begin(kButtons), std::end(kButtons), [&](auto& b) { return b.name == name; });
      if (found == std::end(kButtons))
        Fail(at + "/key", "unknown key \"" + name + "\" (HOME, APP, TRIGGER, PRIMARY, SECONDARY)");
      press.button = found->button;
      if (key.contains("hold")) press.hold = Read<double>(key.at("hold"), at + "/hold");
      if (press.hold < 0) Fail(at + "/hold", "a hold cannot be negative");
      script_.presses.push_back(press);
    });
    std::stable_sort(script_.presses.begin(), script_.presses.end(), [](auto& a, auto& b) { return a.at < b.at; });
    if (auto* eye = top.if_contains("eyeTracking")) script_.eyeTrackingSupported = Read<bool>(*eye, "/eyeTracking");
    ForEachKey(top, "gaze", [&](const json::object& key, const std::string& at, double time, bool step) {
      Keys(key, at, {"at", "step", "direction", "point"});
      Value(key, at, "direction", time, step, script_.gazeDirection, true);
      Value(key, at, "point", time, step, script_.gazePoint, true);
    });
    ForEachKey(top, "pupils", [&](const json::object& key, const std::string& at, double time, bool step) {
      Keys(key, at, {"at", "step", "left", "right"});
      Value(key, at, "left", time, step, script_.pupilDilation[0], true);
      Value(key, at, "right", time, step, script_.pupilDilation[1], true);
    });
    ForEachKey(top, "openness", [&](const json::object& key, const std::string& at, double time, bool step) {
      Keys(key, at, {"at", "step", "left", "right"});
      Value(key, at, "left", time, step, script_.openness[0], true);
      Value(key, at, "right", time, step, script_.openness[1], true);
    });
    ForEachKey(top, "proximity", [&](const json::object& key, const std::string& at, double time, bool) {
      Keys(key, at, {"at", "status"});
      Value(key, at, "status", time, true, script_.proximity, false);
    });
    ForEachKey(top, "tracking", [&](const json::object& key, const std::string& at, double time, bool) {
      Keys(key, at, {"at", "state", "quality"});
      Value(key, at, "state", time, true, script_.trackingState, false);
      Value(key, at, "quality", time, true, script_.sixDofQuality, false);
    });
    ForEachKey(top, "host", [&](const json::object& key, const std::string& at, double time, bool) {
      HostEntry entry{time, key, at};
      entry.fields.erase("at");
      script_.host.push_back(std::move(entry));
    });
    std::stable_sort(script_.host.begin(), script_.host.end(), [](auto& a, auto& b) { return a.at < b.at; });

    const InputState defaults;
    ResolveLookAt(script_.headPosition, defaults.head.position, script_.headRotation, lookAts_[0]);
    for (int hand = 0; hand < kHandCount; ++hand)
      ResolveLookAt(script_.controllerPosition[hand], defaults.controllers[hand].position,
                    script_.controllerRotation[hand], lookAts_[1 + hand]);
    return std::move(script_);
  }

 private:
  struct LookAt {
    double at;
    Vector3 target;
    bool step;
  };

  [[noreturn]] void Fail(const std::string& pointer, const std::string& problem) const {
    throw InputScriptError(script_.fileName + ": " + (pointer.empty() ? "/" : pointer) + ": " + problem);
  }

  template <class T>
  T Read(const json::value& value, const std::string& pointer) const {
    T out{};
    try {
      vorn::field_binding::Bind(out, value, NoReferences{});
    } catch (const vorn::FieldBindingError& e) {
      Fail(pointer + e.pointer(), e.what());
    }
    return out;
  }

  const json::object& Object(const json::value& value, const std::string& pointer) const {
    if (!value.is_object()) Fail(pointer, "expected an object, found " + std::string(vorn::field_binding::KindOf(value)));
    return value.get_object();
  }

  const json::array& Array(const json::value& value, const std::string& pointer) const {
    if (!value.is_array()) Fail(pointer, "expected an array, found " + std::string(vorn::field_binding::KindOf(value)));
    return value.get_array();
  }

  void Keys(const json::object& object, const std::string& pointer, std::initializer_list<std::string_view> allowed) const {
    if (auto unknown = vorn::FindUnknownKey(object, allowed))
      Fail(pointer + "/" + vorn::field_binding::PointerSegment(unknown->key), unknown->message);
  }

  // Every entry of a timeline array: its object, pointer, time and step flag.
  template <class Visit>
  void Timeline(const json::value& value, const std::string& pointer, Visit&& visit) const {
    const json::array& keys = Array(value, pointer);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string at = pointer + "/" + std::to_string(i);
      const json::object& key = Object(keys[i], at);
      if (!key.contains("at")) Fail(at, "a timeline entry needs an \"at\" time");
      const double time = Read<double>(key.at("at"), at + "/at");
      if (time < 0) Fail(at + "/at", "times start at 0");
      const bool step = key.contains("step") && Read<bool>(key.at("step"), at + "/step");
      visit(key, at, time, step);
    }
  }

  template <class Visit>
  void ForEachKey(const json::object& top, std::string_view name, Visit&& visit) const {
    if (auto* value = top.if_contains(name)) Timeline(*value, "/" + std::string(name), visit);
  }

  // One value of a key into its track; null allowed where the value may be absent.
  template <class T>
  void Value(const json::object& key, const std::string& at, std::string_view name, double time, bool step,
             Track<T>& track, bool nullable) const {
    auto* value = key.if_contains(name);
    if (!value) return;
    const std::string pointer = at + "/" + std::string(name);
    if (value->is_null()) {
      if (!nullable) Fail(pointer, "cannot be null");
      track.Add({time, std::nullopt, true});
      return;
    }
    track.Add({time, Read<T>(*value, pointer), step});
  }

  void PoseKey(const json::object& key, const std::string& at, double time, bool step, Track<Vector3>& position,
               Track<Quaternion>& rotation, std::vector<LookAt>& lookAts) const {
    Value(key, at, "position", time, step, position, false);
    if (key.contains("rotation") && key.contains("lookAt")) Fail(at, "give \"rotation\" or \"lookAt\", not both");
    if (auto* euler = key.if_contains("rotation"))
      rotation.Add({time, vorn::math::Euler(Read<Vector3>(*euler, at + "/rotation")), step});
    if (auto* target = key.if_contains("lookAt")) lookAts.push_back({time, Read<Vector3>(*target, at + "/lookAt"), step});
  }

  // A look-at key turns into a rotation once every position of its track is known.
  static void ResolveLookAt(const Track<Vector3>& position, const Vector3& defaultPosition, Track<Quaternion>& rotation,
                            const std::vector<LookAt>& keys) {
    for (const LookAt& key : keys) {
      const Vector3 from = position.SampleOr(key.at, defaultPosition);
      rotation.Add({key.at, vorn::math::LookRotation(key.target - from), key.step});
    }
  }

  InputScript script_;
  std::array<std::vector<LookAt>, 1 + kHandCount> lookAts_;
};

}  // namespace

InputScript ParseInputScript(std::string_view text, const std::string& fileName) {
  json::value root;
  try {
    root = vorn::ParseJsonText(text);
  } catch (const vorn::JsonSyntaxError& e) {
    throw InputScriptError(fileName + ": " + e.place() + ": " + e.problem());
  }
  return Parser(fileName).Parse(root);
}

InputScript LoadInputScript(const std::filesystem::path& file) {
  const auto text = vorn::ReadTextFile(file);
  if (!text) throw InputScriptError(file.string() + ": cannot read the file");
  return ParseInputScript(*text, file.string());
}

double ScriptTime(TimeUnit unit, const vorn::Time& time) {
  return unit == TimeUnit::Frames ? static_cast<double>(time.frameCount()) : time.unscaledTimeAsDouble();
}

}  // namespace xr::simulated
