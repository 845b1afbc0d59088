#include "relay/register.hpp"

#include "relay/web_socket_client.hpp"
#include "relay/world_panel.hpp"

namespace vantrel {

void RegisterRelayComponents(vorn::ComponentRegistry& registry) {
  registry.Add<VantrelVornWebSocketClient>("VantrelVornWebSocketClient");
  registry.Add<VantrelVornWorldPanel>("VantrelVornWorldPanel");
}

}  // namespace vantrel
