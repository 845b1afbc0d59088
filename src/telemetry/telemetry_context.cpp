#include "telemetry/telemetry_context.hpp"

#include <cmath>
#include <type_traits>

#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

namespace vantrel {
namespace {

namespace json = boost::json;

// A number JSON cannot hold (NaN, an infinity) is written as null: Boost.JSON would write a
// bare NaN or Infinity, which no JSON reader takes, and the whole context would be lost.
json::value Number(double v) { return std::isfinite(v) ? json::value(v) : json::value(nullptr); }

template <class Field>
json::value ToJsonValue(const Field& field, json::storage_ptr sp) {
  if constexpr (std::is_same_v<Field, vorn::Vector3>) {
    return json::object({{"x", Number(field.x)}, {"y", Number(field.y)}, {"z", Number(field.z)}}, sp);
  } else if constexpr (std::is_same_v<Field, vorn::Quaternion>) {
    return json::object({{"x", Number(field.x)}, {"y", Number(field.y)}, {"z", Number(field.z)}, {"w", Number(field.w)}},
                        sp);
  } else if constexpr (std::is_same_v<Field, std::string>) {
    return json::value(json::string_view(field), sp);
  } else if constexpr (std::is_floating_point_v<Field>) {
    return Number(field);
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
  json::serializer serializer;
  serializer.reset(&object);
  char chunk[4096];
  text.clear();
  while (!serializer.done()) {
    const json::string_view part = serializer.read(chunk, sizeof chunk);
    text.append(part.data(), part.size());
  }
}

void PicoHeadsetTelemetry::Context::Reset() {
  static const Context defaults;
  boost::mp11::mp_for_each<Members>([&](auto member) { this->*member.pointer = defaults.*member.pointer; });
}

}  // namespace vantrel
