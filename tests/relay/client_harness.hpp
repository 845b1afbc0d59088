#pragma once
// A relay client on a node of a fresh engine, stepped by a manual clock, with an epoch clock
// the test sets.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "relay/web_socket_client.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel::testing {

class ClientHarness {
 public:
  ClientHarness() {
    client.SetEpochClock([this] { return nowMs; });
    client.ReconnectDelaySeconds = 0.2f;
  }

  void Frame() {
    clock.Advance(1.0 / 75);
    engine.Step();
  }

  // Steps frames until `condition` holds, letting the network thread run between frames.
  ::testing::AssertionResult FramesUntil(const std::function<bool()>& condition,
                                         std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
      Frame();
      if (condition()) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionFailure() << "condition not met in time; status " << client.ConnectionStatus()
                                         << ", errors " << client.ErrorCount() << ", last error '"
                                         << client.LastError() << "'";
  }

  std::int64_t nowMs = 1'700'000'000'000;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  vorn::Scene& scene = engine.NewScene("relay");
  VantrelVornWebSocketClient& client = scene.CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
};

}  // namespace vantrel::testing
