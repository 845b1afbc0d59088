// The relay client against a relay that misbehaves at every step of a connection: each case
// plays the first connection badly, then checks what the client counted, and that it
// reconnects and applies the next good message with its memory bounded.
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "client_harness.hpp"
#include "raw_relay.hpp"

namespace vantrel {
namespace {

using testing::ClientHarness;
using testing::CloseFrame;
using testing::Frame;
using testing::RawRelay;
using testing::TextFrame;
namespace op = testing;

constexpr std::string_view kGoodMessage = R"({"srl":"GOOD","values":[{"bv":"77"}]})";
constexpr std::int64_t kMaxMessageBytes = 4096;

// The relay's first connection, played on the test thread once the client has started. What
// it returns the relay holds open to the end of the test: a relay that never hangs up.
using Held = std::unique_ptr<RawRelay::Connection>;
using Act = std::function<Held(RawRelay&, ClientHarness&)>;

std::unique_ptr<RawRelay::Connection> AcceptOrFail(RawRelay& relay) {
  auto connection = relay.Accept();
  if (!connection) throw std::runtime_error("the client did not connect");
  return connection;
}

// A relay that hangs up properly: a close, the client's answer read, then the end.
void CloseProperly(RawRelay::Connection& c) {
  c.Send(CloseFrame(1001, "restart"));
  const auto reply = c.ReadFrame();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->opcode, op::kClose);
  EXPECT_EQ(reply->CloseCode(), 1000);
  EXPECT_EQ(reply->CloseReason(), "client closing");
  c.Close();
}

struct Fault {
  std::string_view name;
  Act act;
  int errors;                  // ErrorCount once the attempt has ended
  std::string_view lastError;  // a part of LastError then ("" for none)
  int applied;                 // messages applied from the first connection
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Fault kFaults[] = {
    {"RefusedConnect",
     [](RawRelay& relay, ClientHarness& h) -> Held {
       relay.StopListening();
       h.Frame();
       EXPECT_TRUE(h.FramesUntil([&] { return h.client.ErrorCount() == 1; }));
       relay.Listen();
       return nullptr;
     },
     1, "cannot connect to 127.0.0.1:", 0},
    {"StalledOpeningHandshake",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->ReadRequest();
       return c;
     },
     1, "handshake with ws://127.0.0.1:", 0},
    {"OpeningHandshakeCutOff",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->ReadRequest();
       c->Send("HTTP/1.1 101 Switch");
       c->Reset();
       return nullptr;
     },
     1, "handshake with ws://127.0.0.1:", 0},
    {"WrongAcceptKey",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->ReadRequest();
       c->Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: " + testing::AcceptKey("not the key") + "\r\n\r\n");
       return c;
     },
     1, "handshake with ws://127.0.0.1:", 0},
    {"StatusOtherThan101",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->ReadRequest();
       c->Send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
       return c;
     },
     1, "handshake with ws://127.0.0.1:", 0},
    {"DroppedMidFrame",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(TextFrame(kGoodMessage).substr(0, 12));
       c->Reset();
       return nullptr;
     },
     1, "receive failed", 0},
    {"DroppedMidMessage",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(Frame(op::kText, false, R"({"values":[)"));
       c->Close();
       return nullptr;
     },
     1, "receive failed", 0},
    {"FrameHeaderLongerThanItsData",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(Frame(op::kText, true, R"({"values":[]})", 1000));
       c->Close();
       return nullptr;
     },
     1, "receive failed", 0},
    {"CloseWithoutHangingUp",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(CloseFrame(1001, "restart"));
       const auto reply = c->ReadFrame();
       EXPECT_TRUE(reply && reply->CloseCode() == 1000);
       return c;
     },
     1, "did not end the connection", 0},
    {"MessageTooBigWithoutHangingUp",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(TextFrame(std::string(2 * kMaxMessageBytes, ' ')));
       return c;
     },
     1, "a message grew past MaxMessageBytes (4096 bytes)", 0},
    {"HugeFrameHeaderWithoutHangingUp",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(Frame(op::kText, true, "{", std::uint64_t{1} << 62));
       return c;
     },
     1, "a message grew past MaxMessageBytes (4096 bytes)", 0},
    {"ProtocolErrorWithoutHangingUp",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(Frame(3, true, "reserved opcode"));
       return c;
     },
     1, "receive failed: the connection failed (close 1002)", 0},
    {"PingsBetweenFragments",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(Frame(op::kText, false, R"({"values":[{"bv":)"));
       c->Send(Frame(op::kPing, true, "one"));
       c->Send(Frame(op::kContinuation, false, R"("1","gs")"));
       c->Send(Frame(op::kPing, true, "two"));
       c->Send(Frame(op::kContinuation, true, R"(:"2"}]})"));
       for (const std::string_view payload : {"one", "two"}) {
         const auto pong = c->ReadFrame();
         EXPECT_TRUE(pong && pong->opcode == op::kPong && pong->masked && pong->payload == payload);
       }
       CloseProperly(*c);
       return nullptr;
     },
     0, "", 1},
    {"TrickledByteByByte",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Trickle(Frame(op::kText, false, R"({"values":[{"bv":"3",)") +
                  Frame(op::kContinuation, true, R"("gs":"4"}]})") + TextFrame(R"({"values":[{"bv":"5"}]})"));
       CloseProperly(*c);
       return nullptr;
     },
     0, "", 2},
    {"Flood",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       std::string flood;
       for (int i = 0; i < 20000; ++i) flood += TextFrame(R"({"values":[{"tmr":")" + std::to_string(i) + R"(","bv":"1"}]})");
       c->Send(flood);
       CloseProperly(*c);
       return nullptr;
     },
     0, "", 20000},
    {"InvalidUtf8InText",
     [](RawRelay& relay, ClientHarness&) -> Held {
       auto c = AcceptOrFail(relay);
       c->Upgrade();
       c->Send(TextFrame("{\"srl\":\"SN-\xE9\",\"values\":[{\"bv\":\"1\"}]}"));
       c->Send(TextFrame(R"({"values":[{"bv":"2"}]})"));
       CloseProperly(*c);
       return nullptr;
     },
     0, "", 2},
};

class HostileRelayTest : public ::testing::TestWithParam<Fault> {};

TEST_P(HostileRelayTest, CountsWhatWentWrongAndRecovers) {
  const Fault& fault = GetParam();
  RawRelay relay;
  ClientHarness h;
  h.client.Port = relay.port();
  h.client.MaxMessageBytes = kMaxMessageBytes;
  h.client.ReconnectDelaySeconds = 0.5f;
  const std::size_t residentBefore = testing::ResidentBytes();

  if (fault.name != "RefusedConnect") h.Frame();  // the client starts
  const Held held = fault.act(relay, h);
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReconnectAttemptCount() == 1; }, std::chrono::seconds(15)));
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == fault.applied; }));
  EXPECT_EQ(h.client.ErrorCount(), fault.errors);
  if (fault.lastError.empty()) {
    EXPECT_EQ(h.client.LastError(), "");
  } else {
    EXPECT_NE(h.client.LastError().find(fault.lastError), std::string::npos) << h.client.LastError();
  }
  EXPECT_LE(h.client.DrainRawSamples().size(), VantrelVornWebSocketClient::kMaxRawSamples);

  // The next connection works as if nothing had happened.
  auto next = relay.Accept();
  ASSERT_TRUE(next);
  next->Upgrade();
  next->Send(TextFrame(kGoodMessage));
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == fault.applied + 1; }));
  EXPECT_EQ(h.client.LatestSnapshot().serial, "GOOD");
  EXPECT_EQ(h.client.ConnectionStatus(), "connected");
  EXPECT_EQ(h.client.LastError(), "");
  EXPECT_EQ(h.client.ErrorCount(), fault.errors);
  EXPECT_EQ(h.client.ReconnectAttemptCount(), 1);
  EXPECT_LT(testing::ResidentBytes(), residentBefore + 64 * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileRelayTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Invalid bytes become U+FFFD, one per invalid sequence, also across frames; the connection
// and every message stay.
TEST(LenientTextTest, InvalidUtf8IsReplacedAndTheMessageKept) {
  RawRelay relay;
  ClientHarness h;
  h.client.Port = relay.port();
  h.Frame();
  auto c = relay.Accept();
  ASSERT_TRUE(c);
  c->Upgrade();
  // A Latin-1 serial, as some relays send.
  c->Send(TextFrame("{\"srl\":\"Caf\xE9\",\"values\":[{\"bv\":\"1\"}]}"));
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 1; }));
  EXPECT_EQ(h.client.LatestSnapshot().serial, "Caf\uFFFD");
  // A valid character split between two frames stays whole; a truncated sequence and a stray
  // continuation byte each give one U+FFFD.
  c->Send(Frame(op::kText, false, "{\"srl\":\"\xC3"));
  c->Send(Frame(op::kContinuation, true, "\xA9\xE2\x82x\xBF\",\"values\":[{\"bv\":\"2\"}]}"));
  ASSERT_TRUE(h.FramesUntil([&] { return h.client.ReceivedUpdateCount() == 2; }));
  EXPECT_EQ(h.client.LatestSnapshot().serial, "\u00E9\uFFFDx\uFFFD");
  EXPECT_EQ(h.client.ErrorCount(), 0);
  EXPECT_EQ(h.client.ConnectionStatus(), "connected");
  EXPECT_EQ(h.client.ParseStatus(), "ok");
}

}  // namespace
}  // namespace vantrel
