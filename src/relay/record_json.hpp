#pragma once
// The relay records as JSON objects, every field under its own name, for tools and logs.
// Numbers are written in their shortest exact form; a double that is not finite is written as
// the text "NaN", "Infinity" or "-Infinity", since JSON has no such numbers.
#include <string>
#include <vector>

#include "relay/records.hpp"

namespace vantrel::relay {

void AppendJson(std::string& out, const VantrelVornWebSocketSnapshot& snapshot);
void AppendJson(std::string& out, const VantrelVornRawSample& sample);
void AppendJson(std::string& out, const std::vector<VantrelVornRawSample>& samples);
// A JSON string literal of `text`, escaped.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace vantrel::relay
