#pragma once
// The relay records as JSON objects, every field under its own name, for tools and logs,
// written by Boost.JSON. A double that is not finite is written as the text "NaN",
// "Infinity" or "-Infinity", since JSON has no such numbers.
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "relay/records.hpp"

namespace vantrel::relay {

boost::json::value ToJson(const VantrelVornWebSocketSnapshot& snapshot);
boost::json::value ToJson(const VantrelVornRawSample& sample);
boost::json::value ToJson(const std::vector<VantrelVornRawSample>& samples);

}  // namespace vantrel::relay
