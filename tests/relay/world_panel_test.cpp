// The relay status panel and the relay components in scene files.
#include <gtest/gtest.h>

#include "relay/register.hpp"
#include "relay/world_panel.hpp"
#include "test_relay_server.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/scene_file/scene_file.hpp"

namespace vantrel {
namespace {

// A scene with a client, a panel and its two texts, where time moves only through Frame and
// messages come only from the test.
class WorldPanelTest : public ::testing::Test {
 protected:
  WorldPanelTest() {
    // The client never connects here: messages are fed to it directly.
    client.SetEnabled(false);
    // With the epoch clock standing still, a value that has just arrived has an age of exactly 0
    // ms.
    client.SetEpochClock([] { return std::int64_t{1'000'000}; });
    // The panel is wired up before the first Step, because it starts in the first frame and would
    // count a missing client as an error.
    panel.BodyText = &body;
    panel.BodyTextSecondary = &secondary;
    panel.WebSocketClient = &client;
  }
  void Frame() {
    clock.Advance(1.0 / 75);
    engine.Step();
  }

  // The order of the members matters: the engine keeps a pointer to the clock, so the clock is
  // built first and destroyed last, and each reference below needs the scene or node declared
  // above it.
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  vorn::Scene& scene = engine.NewScene("world");
  VantrelVornWebSocketClient& client = scene.CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
  vorn::Node& panelNode = scene.CreateNode("Panel");
  vorn::TextMesh& body = scene.CreateNode("Body", &panelNode).AddComponent<vorn::TextMesh>();
  vorn::TextMesh& secondary = scene.CreateNode("Secondary", &panelNode).AddComponent<vorn::TextMesh>();
  VantrelVornWorldPanel& panel = panelNode.AddComponent<VantrelVornWorldPanel>();
};

TEST_F(WorldPanelTest, ShowsPlaceholdersUntilAValueArrives) {
  Frame();
  EXPECT_EQ(body.text(), "bv: -");
  EXPECT_EQ(secondary.text(), "gs: -");
  // -1 stands for no update yet, which keeps it apart from the 0 of a fresh one.
  EXPECT_EQ(panel.LastUpdateAgeMs(), -1);
  EXPECT_EQ(panel.ParseStatus(), "not_started");
  EXPECT_FALSE(panel.Connected());

  client.ProcessMessage(R"({"values":[{"bv":"-12","gs":"412"}]})");
  Frame();
  EXPECT_EQ(body.text(), "bv: -12");
  EXPECT_EQ(secondary.text(), "gs: 412");
  EXPECT_TRUE(panel.Connected());
  EXPECT_EQ(panel.ParseStatus(), "ok");
  EXPECT_EQ(panel.ReceivedUpdateCount(), 1);
  EXPECT_EQ(panel.LastUpdateAgeMs(), 0);

  // The comma after the only element makes this invalid JSON, so the message adds an error and
  // changes no value.
  client.ProcessMessage(R"({"values":[{"bv":"1"},]})");
  Frame();
  EXPECT_EQ(panel.ParseStatus(), "parse_error");
  EXPECT_EQ(panel.ErrorCount(), 1);
  EXPECT_EQ(body.text(), "bv: -12");  // the earlier values stay on show
}

TEST_F(WorldPanelTest, WithoutAClientCountsAnErrorPerRefresh) {
  panel.WebSocketClient.reset();
  Frame();
  EXPECT_EQ(panel.ErrorCount(), 2);  // start and first update
  EXPECT_EQ(panel.ParseStatus(), "websocket_missing");
  EXPECT_EQ(panel.LastUpdateAgeMs(), -1);
  EXPECT_EQ(body.text(), "bv: -");
  Frame();
  // From the second frame on there is no start to count, only the refresh: 2 + 1 = 3.
  EXPECT_EQ(panel.ErrorCount(), 3);
}

TEST_F(WorldPanelTest, WithoutABodyTextShowsNothing) {
  panel.BodyText.reset();
  // A marker text shows whether the panel writes at all: without a body text it leaves the
  // secondary one alone too, even though a gs value has arrived, while the update is still
  // counted.
  secondary.SetText("untouched");
  client.ProcessMessage(R"({"values":[{"bv":"5","gs":"6"}]})");
  Frame();
  EXPECT_EQ(secondary.text(), "untouched");
  EXPECT_EQ(panel.ReceivedUpdateCount(), 1);
}

TEST(RelaySceneFileTest, SettingsAndReferencesBindByFieldName) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  vorn::ComponentRegistry registry;
  RegisterRelayComponents(registry);
  // The port is held but not listening, so a client that tries to connect cannot reach another
  // test's server.
  const testing::RefusingPort refusing;
  const std::string port = std::to_string(refusing.port());
  vorn::Scene& scene = vorn::LoadSceneText(engine, registry, R"({"nodes": [
      {"name": "Relay", "components": [{"type": "VantrelVornWebSocketClient", "settings": {
        "Host": "127.0.0.1", "Port": )" + port + R"(, "Path": "signals", "ReconnectDelaySeconds": 2.5,
        "MaxMessageBytes": 65536}}]},
      {"name": "Panel", "components": [{"type": "VantrelVornWorldPanel", "settings": {"WebSocketClient": "Relay"}}]}]})",
                                           "world.json");
  auto* client = scene.Find("Relay")->GetComponent<VantrelVornWebSocketClient>();
  auto* panel = scene.Find("Panel")->GetComponent<VantrelVornWorldPanel>();
  ASSERT_TRUE(client && panel);
  // The path is given as "signals" without a slash, and the endpoint puts one in front.
  EXPECT_EQ(client->Endpoint(), "ws://127.0.0.1:" + port + "/signals");
  // 2.5 has an exact binary form, so comparing floats for equality is sound here.
  EXPECT_EQ(client->ReconnectDelaySeconds, 2.5f);
  EXPECT_EQ(client->MaxMessageBytes, 65536);
  // The scene file names the node "Relay", and the reference resolves to the client component on
  // that node.
  EXPECT_EQ(panel->WebSocketClient.get(), client);
}

}  // namespace
}  // namespace vantrel
