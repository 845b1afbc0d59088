#include "relay/endpoint.hpp"

#include <charconv>

#include <fmt/format.h>

#include "relay/text_rules.hpp"

namespace vantrel::relay {
namespace {

bool IsHostChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool NeedsPercentEncoding(unsigned char c) {
  return c <= 0x20 || c >= 0x7F || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string BuildEndpoint(std::string_view host, std::int32_t port, std::string_view path) {
  std::string_view trimmed = IsBlank(path) ? std::string_view("/ws") : TrimWhiteSpace(path);
  return fmt::format("ws://{}:{}{}{}", host, port, trimmed.starts_with('/') ? "" : "/", trimmed);
}

std::optional<ConnectTarget> ParseEndpoint(std::string_view endpoint, std::string& error) {
  const auto fail = [&](std::string_view why) {
    error = fmt::format("invalid URI '{}': {}", endpoint, why);
    return std::nullopt;
  };
  constexpr std::string_view kScheme = "ws://";
  if (!vorn::StartsWithIgnoringAsciiCase(endpoint, kScheme))
    return vorn::StartsWithIgnoringAsciiCase(endpoint, "wss://") ? fail("only plain ws:// is supported")
                                                       : fail("it does not start with ws://");
  std::string_view rest = endpoint.substr(kScheme.size());
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

  ConnectTarget target;
  std::string_view host;
  std::string_view afterHost;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("the IPv6 address has no closing ']'");
    host = authority.substr(1, close - 1);
    if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return fail("the IPv6 address is malformed");
    afterHost = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    afterHost = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
    if (host.empty()) return fail("the host is empty");
    for (const char c : host)
      if (!IsHostChar(c)) return fail(fmt::format("the host contains '{}'", c));
  }
  target.port = 80;
  if (!afterHost.empty()) {
    if (afterHost.front() != ':') return fail("unexpected text after the host");
    const std::string_view digits = afterHost.substr(1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
      return fail("the port is not a decimal number");
    if (value > 65535) return fail("the port is out of range");
    target.port = static_cast<std::uint16_t>(value);
  }
  target.host = std::string(host);
  target.hostHeader = std::string(authority);

  // The fragment never goes on the wire; the query does.
  const std::string_view pathAndQuery = rest.substr(0, rest.find('#'));
  target.pathAndQuery = std::string(pathAndQuery);
  if (!target.pathAndQuery.starts_with('/')) target.pathAndQuery.insert(0, 1, '/');
  target.requestTarget.reserve(pathAndQuery.size() + 1);
  if (!pathAndQuery.starts_with('/')) target.requestTarget.push_back('/');
  for (const char c : pathAndQuery) {
    if (NeedsPercentEncoding(static_cast<unsigned char>(c)))
      target.requestTarget += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    else
      target.requestTarget.push_back(c);
  }
  return target;
}

}  // namespace vantrel::relay
