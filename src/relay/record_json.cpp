#include "relay/record_json.hpp"

#include <cmath>
#include <type_traits>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value_from.hpp>

#include "relay/described_record.hpp"

namespace vantrel::relay {
namespace {

template <class T>
boost::json::value ValueOf(const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  }
  return boost::json::value_from(value);
}

template <class Record>
boost::json::value RecordJson(const Record& record) {
  boost::json::object object;
  ForEachField<Record>([&](std::string_view name, auto member) { object.emplace(name, ValueOf(record.*member)); });
  return object;
}

}  // namespace

boost::json::value ToJson(const VantrelVornWebSocketSnapshot& snapshot) { return RecordJson(snapshot); }
boost::json::value ToJson(const VantrelVornRawSample& sample) { return RecordJson(sample); }

boost::json::value ToJson(const std::vector<VantrelVornRawSample>& samples) {
  boost::json::array array;
  array.reserve(samples.size());
  for (const auto& sample : samples) array.push_back(RecordJson(sample));
  return array;
}

}  // namespace vantrel::relay
