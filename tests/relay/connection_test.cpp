// The relay client against a real WebSocket server on 127.0.0.1.
#include <atomic>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "client_harness.hpp"
#include "test_relay_server.hpp"

namespace vantrel {
namespace {

namespace websocket = boost::beast::websocket;
using testing::ClientHarness;
using testing::RefusingPort;
using testing::TestRelayServer;

class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest() { h.client.Port = server.port(); }

  // Connects the client and returns the server's side of the connection.
  std::unique_ptr<TestRelayServer::Connection> Connect() {
    h.Frame();  // Start: the connection loop begins
    auto connection = server.Accept();
    EXPECT_TRUE(h.FramesUntil([&] { return h.client.ConnectionStatus() == "connected"; }));
    return connection;
  }

  TestRelayServer server;
  ClientHarness h;
};

TEST_F(ConnectionTest, StatusGoesFromNotStartedThroughConnectingToConnected) {
  EXPECT_EQ(h.client.ConnectionStatus(), "not_started");
  h.Frame();
  // The server takes the TCP connection but holds the upgrade back.
  auto connection = server.Accept(false);
  EXPECT_EQ(h.client.ConnectionStatus(), "connecting");
  connection->AcceptHandshake();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ConnectionStatus() == "connected"; }));
  EXPECT_EQ(connection->requestTarget(), "/ws");
  EXPECT_EQ(h.client.Endpoint(), "ws://127.0.0.1:" + std::to_string(server.port()) + "/ws");
  EXPECT_EQ(h.client.ErrorCount(), 0);
  EXPECT_EQ(h.client.ParseStatus(), "not_started");

  connection->SendText(R"({"srl":"SN-1","values":[{"tmr":"5","bv":"2311","gs":"412"}]})");
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 1; }));
  const auto snapshot = h.client.LatestSnapshot();
  EXPECT_EQ(snapshot.rawBvp, 2311);
  EXPECT_EQ(snapshot.serial, "SN-1");
  EXPECT_EQ(h.client.ParseStatus(), "ok");
  EXPECT_EQ(h.client.DrainRawSamples().size(), 1u);
}

TEST_F(ConnectionTest, MessageSplitOverFramesIsProcessedOnceAfterItsLastFrame) {
  auto connection = Connect();
  // The middle frame alone is larger than the client's receive buffer.
  const std::string padding(10000, 'p');
  ASSERT_FALSE(connection->SendFrames({R"({"values":[{"bv":"7",)", R"("pad":")" + padding + R"(",)", R"("gs":"8"}]})"}));
  connection->SendText(R"({"values":[{"bv":"9"}]})");
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 2; }));
  EXPECT_EQ(h.client.ErrorCount(), 0);
  const auto samples = h.client.DrainRawSamples();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].rawBvp, 7);
  EXPECT_EQ(samples[0].rawGsr, 8);
  EXPECT_EQ(samples[1].rawBvp, 9);
}

TEST_F(ConnectionTest, BinaryMessagesAreDropped) {
  auto connection = Connect();
  connection->SendBinary(R"({"values":[{"bv":"111"}]})");
  connection->SendText(R"({"values":[{"bv":"222"}]})");
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 1; }));
  EXPECT_EQ(h.client.LatestSnapshot().rawBvp, 222);
  EXPECT_EQ(h.client.DrainRawSamples().size(), 1u);
  EXPECT_EQ(h.client.ErrorCount(), 0);
}

TEST_F(ConnectionTest, HeartbeatWithoutValuesLeavesNoTrace) {
  auto connection = Connect();
  connection->SendText(R"({"type":"heartbeat","srl":"HB"})");
  connection->SendText(R"({"values":[{"bv":"1"}])");  // malformed, so processed without a preview
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ErrorCount() == 1; }));
  EXPECT_EQ(h.client.ParseStatus(), "parse_error");
  EXPECT_EQ(h.client.LastPayloadPreview(), "");
  EXPECT_EQ(h.client.ReceivedUpdateCount(), 0);
  EXPECT_EQ(h.client.LatestSnapshot().serial, "");
}

TEST_F(ConnectionTest, ServerCloseIsAnsweredAndFollowedByAReconnect) {
  auto connection = Connect();
  const websocket::close_reason reply = connection->CloseAndReadReply(websocket::close_code::going_away, "restart");
  EXPECT_EQ(reply.code, 1000);
  EXPECT_EQ(std::string(reply.reason.c_str()), "client closing");

  auto again = server.Accept();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ConnectionStatus() == "connected"; }));
  EXPECT_EQ(h.client.ReconnectAttemptCount(), 1);
  EXPECT_EQ(h.client.ErrorCount(), 0);
  EXPECT_EQ(h.client.LastError(), "");
  // The new connection carries messages as the first did.
  again->SendText(R"({"values":[{"bv":"5"}]})");
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 1; }));
}

TEST_F(ConnectionTest, MessageGrowingPastTheLimitFailsTheConnectionOnly) {
  h.client.MaxMessageBytes = 64 * 1024;
  auto connection = Connect();
  // 128 KiB in 8 KiB frames; the client gives up part-way, so late frames may fail to send.
  const std::vector<std::string> frames(16, std::string(8 * 1024, ' '));
  (void)connection->SendFrames(frames);
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ErrorCount() == 1; }));
  EXPECT_NE(h.client.LastError().find("MaxMessageBytes (65536 bytes)"), std::string::npos) << h.client.LastError();

  auto again = server.Accept();
  again->SendText(R"({"values":[{"bv":"5"}]})");
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 1; }));
  EXPECT_EQ(h.client.ConnectionStatus(), "connected");
  EXPECT_EQ(h.client.ErrorCount(), 1);
  EXPECT_EQ(h.client.ReconnectAttemptCount(), 1);
}

// The wait between attempts, on a steady clock the test moves. The client reads it on every
// look, so the test knows when the client has seen a time.
class MovedWaitClock {
 public:
  // Declared before the client, so that it outlives the client's network side.
  void Attach(VantrelVornWebSocketClient& client) {
    client.SetWaitClock([this] {
      ++reads_;
      return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now_.load()));
    });
  }
  void Set(std::chrono::nanoseconds since) { now_ = kStart + since.count(); }
  // Until the client has looked at the clock a few more times (it looks every millisecond
  // while it waits); false when it stopped looking.
  ::testing::AssertionResult UntilSeen() {
    const int seen = reads_.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reads_.load() < seen + 3) {
      if (std::chrono::steady_clock::now() > until) return ::testing::AssertionFailure() << "the client is not waiting";
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ::testing::AssertionSuccess();
  }

 private:
  static constexpr std::int64_t kStart = 1'000'000'000'000;
  std::atomic<std::int64_t> now_{kStart};
  std::atomic<int> reads_{0};
};

// The client waits on a clock only the test moves, so between moves the loop holds still in
// its wait and the counts can be compared exactly (with a running clock another attempt could
// fail between the test's look and the shutdown).
TEST(RefusedConnectionTest, EveryAttemptCountsAnErrorAndARetry) {
  MovedWaitClock clock;
  RefusingPort refusing;
  ClientHarness h;
  clock.Attach(h.client);
  h.client.Port = refusing.port();
  h.Frame();
  const auto delay = VantrelVornWebSocketClient::ReconnectDelay(h.client.ReconnectDelaySeconds);
  for (int retries = 1;; ++retries) {
    ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == retries; }));
    ASSERT_TRUE(clock.UntilSeen());  // waiting now, from the clock's time
    EXPECT_EQ(h.client.ErrorCount(), retries);
    if (retries == 3) break;
    clock.Set(retries * delay);
  }
  h.client.Shutdown();
  EXPECT_EQ(h.client.ConnectionStatus(), "stopped");
  EXPECT_EQ(h.client.ErrorCount(), 3);
  EXPECT_EQ(h.client.ReconnectAttemptCount(), 3);
  const std::string error = h.client.LastError();
  EXPECT_EQ(error.rfind("WebSocketError: cannot connect to 127.0.0.1:", 0), 0u) << error;
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

TEST(RefusedConnectionTest, FirstFailureWaitsDisconnectedWithTheErrorKept) {
  RefusingPort refusing;
  ClientHarness h;
  h.client.Port = refusing.port();
  h.client.ReconnectDelaySeconds = 600;
  h.Frame();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == 1; }));
  EXPECT_EQ(h.client.ConnectionStatus(), "disconnected");
  EXPECT_EQ(h.client.ErrorCount(), 1);
  EXPECT_FALSE(h.client.LastError().empty());
}

struct DelayCase {
  const char* name;
  float setting;
  std::chrono::nanoseconds wait;
};

void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.name; }

class ReconnectWaitTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ReconnectWaitTest, NextAttemptComesAfterTheWaitAndNotBefore) {
  MovedWaitClock clock;
  RefusingPort refusing;
  ClientHarness h;
  clock.Attach(h.client);
  h.client.Port = refusing.port();
  h.client.ReconnectDelaySeconds = GetParam().setting;
  h.Frame();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == 1; }));
  ASSERT_TRUE(clock.UntilSeen());  // waiting now, from the clock's start

  clock.Set(GetParam().wait - std::chrono::milliseconds(1));
  ASSERT_TRUE(clock.UntilSeen());
  EXPECT_EQ(h.client.ErrorCount(), 1);
  EXPECT_EQ(h.client.ConnectionStatus(), "disconnected");

  // The loop counts the next retry only after the second attempt's failure is recorded, so
  // waiting for the count sees both; the clock stays put, so the count stays at 2.
  clock.Set(GetParam().wait);
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == 2; }));
  EXPECT_EQ(h.client.ErrorCount(), 2);
}

using std::chrono::milliseconds;
using std::chrono::seconds;

INSTANTIATE_TEST_SUITE_P(
    Settings, ReconnectWaitTest,
    ::testing::Values(DelayCase{"OneAndAHalfSeconds", 1.5f, milliseconds(1500)},
                      DelayCase{"ZeroIsTheFloor", 0.0f, milliseconds(200)},
                      DelayCase{"NegativeIsTheFloor", -3.0f, milliseconds(200)},
                      DelayCase{"HugeIsAnHour", 1e10f, seconds(3600)},
                      DelayCase{"InfinityIsAnHour", std::numeric_limits<float>::infinity(), seconds(3600)},
                      DelayCase{"NotANumberIsTheDefault", std::numeric_limits<float>::quiet_NaN(), seconds(1)}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure escaping the loop's own steps (here its wait clock's) is counted like a failed
// attempt, and the loop starts again instead of leaving the status frozen.
TEST(LoopFailureTest, IsCountedAndTheLoopStartsAgain) {
  std::atomic<int> reads{0};
  RefusingPort refusing;
  ClientHarness h;
  h.client.SetWaitClock([&] {
    if (reads++ == 0) throw std::runtime_error("the clock broke");
    return std::chrono::steady_clock::now();
  });
  h.client.Port = refusing.port();
  h.client.ReconnectDelaySeconds = 600;
  h.Frame();
  // The refused connection, then the clock's failure as the wait begins; the loop starts again
  // with a wait of its own.
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == 2; }));
  EXPECT_EQ(h.client.ErrorCount(), 2);
  EXPECT_NE(h.client.LastError().find("the clock broke"), std::string::npos) << h.client.LastError();
  EXPECT_EQ(h.client.ConnectionStatus(), "disconnected");
  h.client.Shutdown();
  EXPECT_EQ(h.client.ConnectionStatus(), "stopped");
}

TEST(BadEndpointTest, IsAFailedAttemptThatSaysWhy) {
  ClientHarness h;
  h.client.Host = "127.0.0.1 ";  // used verbatim, so the space makes the URI invalid
  h.client.ReconnectDelaySeconds = 600;
  h.Frame();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ErrorCount() == 1; }));
  EXPECT_EQ(h.client.LastError(), "UriFormatError: invalid URI 'ws://127.0.0.1 :8080/ws': the host contains ' '");
  EXPECT_EQ(h.client.Endpoint(), "ws://127.0.0.1 :8080/ws");
}

// Shutdown from each place the loop can wait in ends "stopped", and twice is harmless.
enum class WaitingIn { Handshake, Receive, ReconnectDelay };

class ShutdownTest : public ::testing::TestWithParam<WaitingIn> {};

TEST_P(ShutdownTest, EndsStoppedWithoutCountingAnError) {
  TestRelayServer server;
  ClientHarness h;
  h.client.Port = server.port();
  h.client.ReconnectDelaySeconds = 600;
  h.Frame();
  std::unique_ptr<TestRelayServer::Connection> connection;
  switch (GetParam()) {
    case WaitingIn::Handshake:
      connection = server.Accept(false);
      ASSERT_EQ(h.client.ConnectionStatus(), "connecting");
      break;
    case WaitingIn::Receive:
      connection = server.Accept();
      ASSERT_TRUE(h.FramesUntil([&] { return h.client.ConnectionStatus() == "connected"; }));
      break;
    case WaitingIn::ReconnectDelay:
      connection = server.Accept();
      connection->CloseAndReadReply(websocket::close_code::normal, "");
      ASSERT_TRUE(h.FramesUntil([&] { return h.client.ConnectionStatus() == "disconnected"; }));
      break;
  }
  h.client.Shutdown();
  EXPECT_EQ(h.client.ConnectionStatus(), "stopped");
  EXPECT_EQ(h.client.ErrorCount(), 0);
  h.client.Shutdown();
  EXPECT_EQ(h.client.ConnectionStatus(), "stopped");
  if (GetParam() != WaitingIn::ReconnectDelay) {
    EXPECT_TRUE(connection->WaitUntilClientIsGone());
  }
  // Destroying the component afterwards shuts down a third time.
  h.engine.Destroy(h.client.node());
  h.Frame();
}

INSTANTIATE_TEST_SUITE_P(Places, ShutdownTest,
                         ::testing::Values(WaitingIn::Handshake, WaitingIn::Receive, WaitingIn::ReconnectDelay),
                         [](const auto& info) {
                           switch (info.param) {
                             case WaitingIn::Handshake: return std::string("Handshake");
                             case WaitingIn::Receive: return std::string("Receive");
                             default: return std::string("ReconnectDelay");
                           }
                         });

TEST(DestroyTest, DestroyingAConnectedClientStopsItsConnection) {
  TestRelayServer server;
  ClientHarness h;
  h.client.Port = server.port();
  h.Frame();
  auto connection = server.Accept();
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ConnectionStatus() == "connected"; }));
  h.engine.Destroy(h.client.node());
  h.Frame();
  EXPECT_TRUE(connection->WaitUntilClientIsGone());
}

}  // namespace
}  // namespace vantrel
