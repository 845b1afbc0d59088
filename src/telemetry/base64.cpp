#include "telemetry/base64.hpp"

#include <openssl/evp.h>

namespace vantrel {

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  Base64Encode(bytes, text);
  return text;
}

void Base64Encode(std::span<const std::uint8_t> bytes, std::string& text) {
  // EVP_EncodeBlock also writes a terminating NUL, which lands on the string's own terminator.
  text.resize(4 * ((bytes.size() + 2) / 3));
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(written));
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  // EVP_DecodeBlock skips surrounding blanks and does not check padding placement; be strict,
  // since anything else means the field was damaged.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
      return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(3 * (text.size() / 4));
  if (EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())) < 0)
    return std::nullopt;
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace vantrel
