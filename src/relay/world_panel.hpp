#pragma once
// The relay status panel of the biofeedback world: every frame it copies the relay client's
// health figures into its own read-only properties and shows the latest raw pulse and
// skin-response readings as two text lines.
#include <cstdint>
#include <string>

#include <boost/describe/class.hpp>

#include "relay/web_socket_client.hpp"
#include "vorn/core/component.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel {

class VantrelVornWorldPanel final : public vorn::Component {
 public:
  vorn::Handle<vorn::TextMesh> TitleText;  // the panel's title; never written here
  vorn::Handle<vorn::TextMesh> BodyText;   // "bv: ..."
  vorn::Handle<vorn::TextMesh> BodyTextSecondary;  // "gs: ...", optional
  vorn::Handle<VantrelVornWebSocketClient> WebSocketClient;

  bool Connected() const { return _connected; }
  std::int64_t LastUpdateAgeMs() const { return _lastUpdateAgeMs; }
  const std::string& ParseStatus() const { return _parseStatus; }
  std::int32_t ReceivedUpdateCount() const { return _receivedUpdateCount; }
  // The client's error count, or a count of refreshes while no client is set.
  std::int32_t ErrorCount() const { return _errorCount; }

  BOOST_DESCRIBE_CLASS(VantrelVornWorldPanel, (vorn::Component),
                       (TitleText, BodyText, BodyTextSecondary, WebSocketClient), (), ())

 protected:
  // The first frame refreshes twice: once here and once in its update.
  void Start() override { Refresh(); }
  void Update() override { Refresh(); }

 private:
  void Refresh();
  void ShowLines(const VantrelVornWebSocketSnapshot* snapshot);

  bool _connected = false;
  std::int64_t _lastUpdateAgeMs = 0;
  std::string _parseStatus = "not_started";
  std::int32_t _receivedUpdateCount = 0;
  std::int32_t _errorCount = 0;
  std::string _line;  // reused for every line, so an unchanged panel allocates nothing
  VantrelVornWebSocketSnapshot _snapshot;  // reused for every copy, likewise
};

}  // namespace vantrel
