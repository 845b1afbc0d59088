#pragma once
// Relay endpoints: the "ws://host:port/path" text the client reports, and the pieces a
// connection needs from it. Plain (unencrypted) WebSocket only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::relay {

// "/ws" for a blank path; surrounding white space trimmed; a leading "/" added when missing.
// The host is used verbatim, so a malformed one shows up when the endpoint is parsed.
std::string BuildEndpoint(std::string_view host, std::int32_t port, std::string_view path);

struct ConnectTarget {
  std::string host;           // for name resolution: IPv6 literals without their brackets
  std::uint16_t port = 0;
  std::string hostHeader;     // "host:port" as written
  std::string requestTarget;  // path and query, percent-encoded where HTTP needs it
  std::string pathAndQuery;   // as written, "/" when empty (for turning a URL into settings)
};

// Parses an absolute ws:// URI. On failure returns nothing and says why in `error`.
std::optional<ConnectTarget> ParseEndpoint(std::string_view endpoint, std::string& error);

}  // namespace vantrel::relay
