#include "relay/record_json.hpp"

#include <cmath>
#include <iterator>
#include <type_traits>

#include <boost/json/serialize.hpp>
#include <boost/json/string_view.hpp>
#include <fmt/format.h>

#include "relay/described_record.hpp"

namespace vantrel::relay {
namespace {

template <class T>
void AppendValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    AppendJsonString(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(value))
      out += "\"NaN\"";
    else if (std::isinf(value))
      out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    else
      fmt::format_to(std::back_inserter(out), "{}", value);
  } else {
    fmt::format_to(std::back_inserter(out), "{}", value);
  }
}

template <class Record, class ForEach>
void AppendRecord(std::string& out, const Record& record, ForEach forEach) {
  out += '{';
  bool first = true;
  forEach([&](std::string_view name, auto member) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, name);
    out += ':';
    AppendValue(out, record.*member);
  });
  out += '}';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}

void AppendJson(std::string& out, const VantrelVornWebSocketSnapshot& snapshot) {
  AppendRecord(out, snapshot, [](auto&& f) { ForEachField<VantrelVornWebSocketSnapshot>(f); });
}

void AppendJson(std::string& out, const VantrelVornRawSample& sample) {
  AppendRecord(out, sample, [](auto&& f) { ForEachField<VantrelVornRawSample>(f); });
}

void AppendJson(std::string& out, const std::vector<VantrelVornRawSample>& samples) {
  out += '[';
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i) out += ',';
    AppendJson(out, samples[i]);
  }
  out += ']';
}

}  // namespace vantrel::relay
