// The focus orb following the skin-response trend, and the canopy tinted by LF/HF.
#include <regex>

#include <gmock/gmock.h>

#include "vorn/render/primitives.hpp"
#include "vorn/render/renderable.hpp"
#include "vorn/render/shaders.hpp"
#include "world_fixture.hpp"

namespace vantrel::world_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const vorn::Color kAuthoredOrbColor{0.2f, 0.45f, 0.9f, 1};

vorn::Material& ColouredMaterial(vorn::Engine& engine, const vorn::Color& color) {
  auto& material = engine.CreateAsset<vorn::Material>(vorn::Shader::Find(engine, vorn::BuiltinShaders::Standard));
  material.SetColor(color);
  return material;
}

class FocusOrb : public WorldTest {
 protected:
  void SetUp() override {
    Build({}, [&](vorn::Scene& scene) {
      vorn::Node& world = scene.CreateNode("VantrelWorldRoot");
      vorn::Node& orb = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "VantrelFocusOrb");
      orb.SetParent(&world, false);
      orb.SetLocalPosition({0.1f, 2.4f, 1.8f});  // authored at another height
      orb.GetComponent<vorn::Renderable>()->SetSharedMaterial(&ColouredMaterial(engine, kAuthoredOrbColor));
    });
    orb = engine.scene().Find("VantrelFocusOrb");
  }

  // Sends one skin value per frame, each with a new receive time.
  void SendSkinValues(const std::vector<int>& values) {
    for (int v : values) {
      SendGsr(v);
      Frame();
    }
  }
  // The targetOffset of every "gsr direction=" line, as written.
  std::vector<std::string> Targets() const {
    static const std::regex target(R"(targetOffset=(-?\d+\.\d\d)$)");
    std::vector<std::string> out;
    for (const auto& line : LinesStartingWith("gsr direction=")) {
      std::smatch m;
      if (std::regex_search(line, m, target)) out.push_back(m[1]);
    }
    return out;
  }
  vorn::Color OrbColor() const { return orb->GetComponent<vorn::Renderable>()->material()->color(); }

  vorn::Node* orb = nullptr;
};

std::vector<int> Rising(int count, int from = 1000, int step = 10) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(from + i * step);
  return values;
}

TEST_F(FocusOrb, IsPlacedAtItsBaseHeightWhenResolved) {
  EXPECT_THAT(orb->localPosition(), NearVector(0.1f, 0.95f, 1.8f));
  EXPECT_THAT(LogLines(), ::testing::Contains("gsr direction focus orb resolved at localY=0.95"));
}

TEST_F(FocusOrb, TargetStepsOnTheFourthSeventhAndTenthRisingValue) {
  SendSkinValues(Rising(11));  // the first only primes the smoothing
  EXPECT_THAT(Targets(), ElementsAre("0.00", "0.00", "0.00", "0.06", "0.06", "0.06", "0.12", "0.12", "0.12", "0.18"));
  EXPECT_EQ(LinesStartingWith("gsr direction=").front(), "gsr direction=up raw=1010 smoothDelta=1.80 targetOffset=0.00");
  // Each line goes to the console twice: once before the log writes it, once as its echo.
  const auto echoes = console.Messages(vorn::LogLevel::Info);
  EXPECT_EQ(std::count(echoes.begin(), echoes.end(),
                       "[VantrelVorn] gsr direction=up raw=1010 smoothDelta=1.80 targetOffset=0.00"),
            2);
}

TEST_F(FocusOrb, TargetStaysWithinItsBoundsAndTheOrbFollowsIt) {
  SendSkinValues(Rising(300));
  EXPECT_EQ(Targets().back(), "5.00");
  RunFor(5);
  EXPECT_NEAR(orb->localPosition().y, 0.95f + 5, 0.01f);
  const vorn::Color red{1, 0.05f, 0.03f, 1};
  EXPECT_NEAR(OrbColor().r, red.r, 0.01f);
  EXPECT_NEAR(OrbColor().g, red.g, 0.01f);

  // Equal values count as falling; the target comes down and rests at the lower bound.
  std::vector<int> same(400, 4000);
  SendSkinValues(same);
  EXPECT_EQ(Targets().back(), "0.00");
  EXPECT_THAT(LinesStartingWith("gsr direction=").back(), ::testing::StartsWith("gsr direction=down raw=4000 "));
}

// The easing runs on scaled time: a paused world holds the orb where it is, while the skin
// values still move its target; it goes on from there when time runs again.
TEST_F(FocusOrb, StandsStillWhileTimeIsStopped) {
  SendSkinValues(Rising(60));
  engine.time().SetTimeScale(0);
  const vorn::Vector3 held = orb->localPosition();
  const vorn::Color colour = OrbColor();
  SendSkinValues(Rising(240, 2000));
  RunFor(3);
  EXPECT_EQ(Targets().back(), "5.00");
  EXPECT_EQ(orb->localPosition(), held);
  EXPECT_EQ(OrbColor(), colour);
  engine.time().SetTimeScale(1);
  RunFor(0.5);
  EXPECT_GT(orb->localPosition().y, held.y + 0.5f);
}

TEST_F(FocusOrb, KeepsItsAuthoredColourLowInItsRange) {
  SendSkinValues(Rising(30));  // target 0.54, about a tenth of the range
  RunFor(3);
  EXPECT_EQ(OrbColor(), kAuthoredOrbColor);
}

TEST_F(FocusOrb, AnUnchangedSnapshotAppliesNothing) {
  SendSkinValues({500, 600});
  const auto lines = LinesStartingWith("gsr direction=").size();
  RunFor(2);
  EXPECT_EQ(LinesStartingWith("gsr direction=").size(), lines);
  EXPECT_EQ(lines, 1u);
}

struct CanopyCase {
  const char* name;
  const char* lfHf;  // the message's LF/HF over the whole recording; empty sends none
  vorn::Color color;
};

class Canopy : public WorldTest, public ::testing::WithParamInterface<CanopyCase> {
 protected:
  void SetUp() override {
    Build({}, [&](vorn::Scene& scene) {
      for (const char* tree : {"TreeA", "TreeB"}) {
        vorn::Node& trunk = scene.CreateNode(tree);
        for (const char* part : {"CanopyBase", "CanopyTop"}) {
          vorn::Node& canopy = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, part);
          canopy.SetParent(&trunk, false);
          canopy.GetComponent<vorn::Renderable>()->SetSharedMaterial(&ColouredMaterial(engine, {0, 0, 0, 1}));
        }
      }
      vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "canopybase");  // the name must match exactly
    });
  }
};

TEST_P(Canopy, TakesTheTintOfTheLfHfRatio) {
  EXPECT_THAT(LogLines(), ::testing::Contains("leaf materials resolved count=4"));
  if (*GetParam().lfHf) Send(std::string(R"({"values":[{"l_d_hf_p_t":")") + GetParam().lfHf + R"("}]})");
  Frame();
  engine.scene().ForEachNode([&](vorn::Node& node) {
    if (node.name() != "CanopyBase" && node.name() != "CanopyTop") return;
    const vorn::Color c = node.GetComponent<vorn::Renderable>()->material()->color();
    EXPECT_NEAR(c.r, GetParam().color.r, 1e-6) << node.name();
    EXPECT_NEAR(c.g, GetParam().color.g, 1e-6) << node.name();
    EXPECT_NEAR(c.b, GetParam().color.b, 1e-6) << node.name();
  });
}

const vorn::Color kLow{0.64f, 0.18f, 0.14f, 1}, kMid{0.7f, 0.68f, 0.24f, 1}, kHigh{0.18f, 0.58f, 0.22f, 1};

INSTANTIATE_TEST_SUITE_P(Cases, Canopy,
                         ::testing::Values(CanopyCase{"NoData", "", kLow}, CanopyCase{"AtTheMinimum", "1", kLow},
                                           CanopyCase{"Middle", "6.5", kMid}, CanopyCase{"AtTheMaximum", "12", kHigh},
                                           CanopyCase{"AboveTheMaximum", "30", kHigh},
                                           // smooth step at t = 0.25: a = 0.15625, 31 % of the way to the middle
                                           CanopyCase{"QuarterWay", "3.75",
                                                      {0.64f + 0.06f * 0.3125f, 0.18f + 0.5f * 0.3125f,
                                                       0.14f + 0.1f * 0.3125f, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::world_test
