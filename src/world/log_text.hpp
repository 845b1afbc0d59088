#pragma once
// Small pieces of the world log's texts.
namespace vantrel::world_log {

// Booleans as the log writes them.
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace vantrel::world_log
