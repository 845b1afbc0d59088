#include "telemetry/telemetry_context.hpp"

#include <type_traits>

#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

namespace vantrel {
namespace {

namespace json = boost::json;

template <class Field>
json::value ToJsonValue(const Field& field, json::storage_ptr sp) {
  if constexpr (std::is_same_v<Field, vorn::Vector3>) {
    return json::object({{"x", field.x}, {"y", field.y}, {"z", field.z}}, sp);
  } else if constexpr (std::is_same_v<Field, vorn::Quaternion>) {
    return json::object({{"x", field.x}, {"y", field.y}, {"z", field.z}, {"w", field.w}}, sp);
  } else if constexpr (std::is_same_v<Field, std::string>) {
    return json::value(json::string_view(field), sp);
  } else {
    return json::value(field, sp);
  }
}

}  // namespace

std::string PicoHeadsetTelemetry::Context::ToJson() const {
  // The whole document fits on the stack; only the returned text is allocated.
  unsigned char buffer[4096];
  json::monotonic_resource resource(buffer, sizeof buffer);
  json::object object(&resource);
  using Members = boost::describe::describe_members<Context, boost::describe::mod_public>;
  object.reserve(boost::mp11::mp_size<Members>::value);
  boost::mp11::mp_for_each<Members>(
      [&](auto member) { object.emplace(member.name, ToJsonValue(this->*member.pointer, &resource)); });
  return json::serialize(object);
}

}  // namespace vantrel
