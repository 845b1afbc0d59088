#include "relay/world_panel.hpp"

#include <fmt/format.h>

#include "relay/text_rules.hpp"

namespace vantrel {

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
  _connected = relay::EqualsIgnoringAsciiCase(client->ConnectionStatus(), "connected");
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
