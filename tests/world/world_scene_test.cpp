// The authored world scene carries every object the runtime and its report look for.
#include <gmock/gmock.h>

#include "relay/register.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "world/register.hpp"
#include "world_fixture.hpp"
#include "xr/components.hpp"

namespace vantrel::world_test {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;

TEST_F(WorldTest, AuthoredSceneHasItsLandmarksApartFromThePersonsRig) {
  engine.services().Provide<android::JavaBridge>(&host);
  vorn::ComponentRegistry registry;
  xr::RegisterXrComponents(registry);
  RegisterRelayComponents(registry);
  RegisterWorldComponents(registry);
  vorn::LoadSceneFile(engine, registry, VANTREL_ASSETS_DIR "/scenes/world.json");
  // The relay is not running: keep the client from trying.
  engine.scene().Find("VantrelRelay")->GetComponent<VantrelVornWebSocketClient>()->SetEnabled(false);
  Frame();

  const auto lines = LogLines();
  EXPECT_THAT(lines, IsSupersetOf({"gsr direction focus orb resolved at localY=0.95", "xr active=True",
                                   "tracked pose driver present=True", "world root found=True",
                                   "player root separate from world root=True",
                                   "forbidden world objects under camera hierarchy=none", "active cameras=Main Camera",
                                   "live panel found=False", "websocket client found=True"}));
  for (const char* landmark : {"focus orb", "front-left cluster", "front-right cluster", "left-side cluster",
                               "right-side cluster", "back-left cluster", "back-right cluster", "rear tree line",
                               "horizon ring", "proof markers"})
    EXPECT_THAT(lines, Contains(std::string(landmark) + " found=True"));
  EXPECT_THAT(lines, Contains(::testing::MatchesRegex("leaf materials resolved count=[1-9][0-9]*")));
  EXPECT_THAT(lines, Contains(::testing::StartsWith("panel status connected=False")));

  // The authored panel and its texts are hidden; the runtime's own texts show.
  EXPECT_EQ(engine.scene().Find("VantrelDataPanelRoot"), nullptr);
  for (const char* shown : {"BvpHeartRateText", "VantrelVrSessionTimerText", "ExitGazeButtonText"})
    EXPECT_NE(engine.scene().Find(shown), nullptr) << shown;
}

}  // namespace
}  // namespace vantrel::world_test
