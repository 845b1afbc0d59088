// The relay simulator's server with the real client.
#include <algorithm>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "client_harness.hpp"
#include "relay/simulator/relay_server.hpp"
#include "relay/simulator/relay_simulator.hpp"

namespace vantrel::relay::simulator {
namespace {

using vantrel::testing::ClientHarness;

// The server on its own thread, as `vantrel relay serve` runs it.
class RelayServerTest : public ::testing::Test {
 protected:
  // The server starts before the thread does, because `io.run()` returns at once when nothing is
  // pending.
  RelayServerTest() {
    server.onClientCountChanged = [this](int count) { clients = count; };
    server.Start();
    thread = std::thread([this] { io.run(); });
  }
  ~RelayServerTest() override {
    // `join` waits for `io.run()` to run out of work, so the server must be stopped first. In a
    // test that has stopped it already, `Stop` runs a second time.
    StopServer();
    thread.join();
  }
  void StopServer() {
    // Posted, so that `Stop` runs on the thread that runs the server's handlers and not beside
    // them.
    boost::asio::post(io, [this] { server.Stop(); });
  }

  RelaySimulator simulator{{Scenario::Calm, 64, 5, "SIM-1"}};
  boost::asio::io_context io;
  // Declared after the simulator and the io_context it is given, so it is destroyed before them.
  // Port 0 lets the system choose, and the tests ask for the number.
  RelayServer server{io, {"127.0.0.1", 0, "/ws"}, simulator};
  std::atomic<int> clients{0};
  std::thread thread;
};

TEST_F(RelayServerTest, ClientsSeeLiveChangingSignals) {
  ClientHarness h;
  h.client.Port = server.port();
  // At 64 raw messages a second this takes about a second, which lets a once-a-second heart rate
  // come too.
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() > 70; }));
  EXPECT_EQ(h.client.ConnectionStatus(), "connected");
  EXPECT_EQ(h.client.ErrorCount(), 0);
  EXPECT_EQ(clients, 1);
  const auto first = h.client.LatestSnapshot();
  EXPECT_EQ(first.serial, "SIM-1");
  EXPECT_GT(first.heartRateReceivedAtEpochMs, 0);
  const auto samples = h.client.DrainRawSamples();
  ASSERT_GT(samples.size(), 60u);
  // Not first against last: which samples those are depends on when the client joined, and
  // the pulse wave comes back to the same value now and then.
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end(),
                                               [](const auto& a, const auto& b) { return a.rawBvp < b.rawBvp; });
  EXPECT_LT(low->rawBvp, high->rawBvp);
  EXPECT_LT(samples.front().sampleTimeMs, samples.back().sampleTimeMs);
}

TEST_F(RelayServerTest, AnotherPathIsRefused) {
  ClientHarness h;
  h.client.Port = server.port();
  h.client.Path = "/other";
  // The long delay keeps a second attempt from adding another error.
  h.client.ReconnectDelaySeconds = 600;
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ErrorCount() == 1; }));
  EXPECT_NE(h.client.LastError().find("handshake"), std::string::npos) << h.client.LastError();
  EXPECT_EQ(clients, 0);
}

TEST_F(RelayServerTest, StoppingTheServerClosesItsClientsCleanly) {
  ClientHarness h;
  h.client.Port = server.port();
  h.client.ReconnectDelaySeconds = 600;
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() > 0; }));
  StopServer();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == 1; }));
  EXPECT_EQ(h.client.ConnectionStatus(), "disconnected");
  // An orderly close counts as a disconnect and not as an error, unlike the refused handshake
  // above.
  EXPECT_EQ(h.client.ErrorCount(), 0);
}

}  // namespace
}  // namespace vantrel::relay::simulator
