#pragma once
// Standard Base64 ("=" padding, no line breaks), as telemetry carries its byte fields in JSON.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// The same into `text`, reusing its storage: no allocation once it has held a text this long.
void Base64Encode(std::span<const std::uint8_t> bytes, std::string& text);
// Absent when `text` is not padded standard Base64.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace vantrel
