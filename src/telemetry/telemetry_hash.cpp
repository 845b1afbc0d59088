#include "telemetry/telemetry_hash.hpp"

#include <iterator>
#include <stdexcept>

#include <openssl/evp.h>

#include <fmt/format.h>

namespace vantrel {

std::string TelemetryHash(std::string_view address) {
  if (address.empty()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(address.data(), address.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 digest failed");
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
  return hex;
}

}  // namespace vantrel
