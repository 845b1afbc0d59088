#include "vorn/core/console.hpp"

#include <algorithm>
#include <cstdio>

namespace vorn {

std::string_view ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Console::Write(LogLevel level, std::string_view message) {
  for (ConsoleSink* sink : sinks_) sink->Write(level, message);
}

void Console::AddSink(ConsoleSink* sink) {
  sinks_.push_back(sink);
}

void Console::RemoveSink(ConsoleSink* sink) {
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void StderrSink::Write(LogLevel level, std::string_view message) {
  if (level < minimum_) return;
  const std::string_view tag = ToString(level);
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
               static_cast<int>(message.size()), message.data());
}

void CapturingSink::Write(LogLevel level, std::string_view message) {
  lines_.push_back({level, std::string(message)});
}

std::vector<std::string> CapturingSink::Messages(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& line : lines_)
    if (line.level == level) out.push_back(line.message);
  return out;
}

bool CapturingSink::Contains(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.message.find(fragment) != std::string::npos; });
}

}  // namespace vorn
