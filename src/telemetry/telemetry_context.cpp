#include "telemetry/telemetry_context.hpp"

#include <type_traits>

#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include "vorn/core/json_writer.hpp"

namespace vantrel {
namespace {

namespace json = boost::json;

// Vector components are floats: written with a float's digits (0.18, not 0.18000000715255737).
double Number(float v) { return vorn::ShortestDouble(v); }

template <class Field>
json::value ToJsonValue(const Field& field, json::storage_ptr sp) {
  if constexpr (std::is_same_v<Field, vorn::Vector3>) {
    return json::object({{"x", Number(field.x)}, {"y", Number(field.y)}, {"z", Number(field.z)}}, sp);
  } else if constexpr (std::is_same_v<Field, vorn::Quaternion>) {
    return json::object({{"x", Number(field.x)}, {"y", Number(field.y)}, {"z", Number(field.z)}, {"w", Number(field.w)}},
                        sp);
  } else if constexpr (std::is_same_v<Field, std::string>) {
    return json::value(json::string_view(field), sp);
  } else {
    return json::value(field, sp);
  }
}

using Members = boost::describe::describe_members<PicoHeadsetTelemetry::Context, boost::describe::mod_public>;

}  // namespace

std::string PicoHeadsetTelemetry::Context::ToJson() const {
  std::string text;
  ToJson(text);
  return text;
}

void PicoHeadsetTelemetry::Context::ToJson(std::string& text) const {
  // The whole document and its text fit on the stack; only `text` may have to grow.
  unsigned char buffer[4096];
  json::monotonic_resource resource(buffer, sizeof buffer);
  json::object object(&resource);
  object.reserve(boost::mp11::mp_size<Members>::value);
  boost::mp11::mp_for_each<Members>(
      [&](auto member) { object.emplace(member.name, ToJsonValue(this->*member.pointer, &resource)); });
  text.clear();
  vorn::AppendJson(text, object);  // a number that is not finite is written as null
}

void PicoHeadsetTelemetry::Context::Reset() {
  static const Context defaults;
  boost::mp11::mp_for_each<Members>([&](auto member) { this->*member.pointer = defaults.*member.pointer; });
}

}  // namespace vantrel
