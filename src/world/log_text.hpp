#pragma once
// Small pieces of the world log's texts.
#include <algorithm>
#include <cctype>
#include <string_view>

namespace vantrel::world_log {

// Booleans as the log writes them.
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

// Empty or white space only.
inline bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace vantrel::world_log
