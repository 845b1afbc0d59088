#include "relay/world_panel.hpp"

#include <fmt/format.h>

namespace vantrel {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void VantrelVornWorldPanel::Refresh() {
  VantrelVornWebSocketClient* client = WebSocketClient.get();
  if (!client) {
    _parseStatus = "websocket_missing";
    _connected = false;
    _lastUpdateAgeMs = -1;
    ++_errorCount;
    ShowLines(nullptr);
    return;
  }
  _connected = EqualsIgnoringCase(client->ConnectionStatus(), "connected");
  _parseStatus = client->ParseStatus();
  _receivedUpdateCount = client->ReceivedUpdateCount();
  _errorCount = client->ErrorCount();
  _lastUpdateAgeMs = client->LastMessageAgeMs();
  client->CopyLatestSnapshot(_snapshot);
  ShowLines(&_snapshot);
}

void VantrelVornWorldPanel::ShowLines(const VantrelVornWebSocketSnapshot* snapshot) {
  vorn::TextMesh* body = BodyText.get();
  if (!body) return;
  vorn::TextMesh* secondary = BodyTextSecondary.get();
  const bool hasValues = snapshot && snapshot->receivedAtEpochMs > 0;
  _line.clear();
  if (hasValues)
    fmt::format_to(std::back_inserter(_line), "bv: {}", snapshot->rawBvp);
  else
    _line = "bv: -";
  body->SetText(_line);
  if (!secondary) return;
  _line.clear();
  if (hasValues)
    fmt::format_to(std::back_inserter(_line), "gs: {}", snapshot->rawGsr);
  else
    _line = "gs: -";
  secondary->SetText(_line);
}

}  // namespace vantrel
