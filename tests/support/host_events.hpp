#pragma once
// The desktop host's events file (events.jsonl), one JSON object a line, as tests read it back.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <boost/json.hpp>

namespace vantrel::testing {

inline std::vector<boost::json::object> HostEvents(const std::filesystem::path& file) {
  std::vector<boost::json::object> events;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) events.push_back(boost::json::parse(line).as_object());
  return events;
}

// The "event" member of every line, in order.
inline std::vector<std::string> HostEventNames(const std::filesystem::path& file) {
  std::vector<std::string> names;
  for (const auto& event : HostEvents(file)) names.emplace_back(event.at("event").as_string());
  return names;
}

}  // namespace vantrel::testing
