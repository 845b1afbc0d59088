// The start sequence: the host's presentation settings and their clamps, the panel's layout and
// drag registration, the quieted scene, and the ways the sequence ends early.
#include <gmock/gmock.h>

#include "training_session.hpp"
#include "vorn/audio/audio_clip.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/renderable.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel::pico::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Preferences = std::vector<std::tuple<std::string, std::string, desktop::PreferenceValue>>;

void ExpectNear(const vorn::Vector3& actual, const vorn::Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

std::vector<std::string> RegisteredKeys(const PicoVrDrag& drag) {
  std::vector<std::string> keys;
  for (const auto& target : drag.Targets()) keys.push_back(target->key);
  return keys;
}

Preferences Presentation(std::initializer_list<std::pair<std::string, desktop::PreferenceValue>> values) {
  Preferences out;
  for (const auto& [key, value] : values) out.emplace_back(std::string(host::kPresentationPreferences), key, value);
  return out;
}

// The breathing sphere at a time into the pattern: its scale and the caption.
struct GuideAt {
  double seconds;
  float scale;
  const char* caption;
};

struct SettingsCase {
  const char* name;
  Preferences preferences;
  bool research;     // traces and columns built, and the relay keeps raw samples
  bool graphsShown;  // the optional group (with the dial) is visible
  bool headLocked;
  bool breathing;
  std::vector<GuideAt> guide;
  friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsTest : public TrainingTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, ShapeThePanelAndTheBreathingPattern) {
  const SettingsCase& c = GetParam();
  Build({.preferences = c.preferences});
  ASSERT_TRUE(FramesUntil([&] { return HostSaw("movieFirstFrame"); }));

  EXPECT_EQ(Find("DraggableHeartGraph") != nullptr, c.research && c.graphsShown);
  EXPECT_EQ(Find("DraggablePerfusionColumn") != nullptr, c.research && c.graphsShown);
  EXPECT_EQ(Find("OptionalGraphs") != nullptr, c.graphsShown);
  // The dial is built in every case, hidden with its group when graphs are off.
  vorn::Node* optional = Find("MovieLiveMetrics")->FindChild("OptionalGraphs");
  ASSERT_NE(optional, nullptr);
  EXPECT_NE(optional->FindChild("DraggableRelaxationDial"), nullptr);
  EXPECT_EQ(optional->activeSelf(), c.graphsShown);
  EXPECT_EQ(client->CaptureGraphHistory(), c.research && c.graphsShown);
  EXPECT_EQ(Find("MovieLiveMetrics")->parent() == headNode, c.headLocked);
  EXPECT_EQ(Find("BreathingGuide70PercentTransparent") != nullptr, c.breathing);
  EXPECT_EQ(Find("BreathingPhase") != nullptr, c.breathing);

  Frame(0);  // the breathing clock starts with this frame
  const double start = clock.Now();
  vorn::Node* ball = Find("MovieLiveMetrics")->FindChild("DraggableBreathingGuide")->FindChild(
      "BreathingGuide70PercentTransparent");
  for (const GuideAt& at : c.guide) {
    clock.Set(start + at.seconds);
    engine.Step();
    EXPECT_NEAR(ball->localScale().x, at.scale, 1e-3f) << at.seconds << " s";
    EXPECT_EQ(TextOf("BreathingPhase").text(), at.caption) << at.seconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presentation, SettingsTest,
    ::testing::Values(
        // Nothing stored: dial, heart rate and breathing (4 s in, 6 s out), head-locked.
        SettingsCase{"Defaults", {}, false, true, true, true, {{2, 0.55f, "Inhale"}, {4.5, 0.775f, "Exhale"}, {7, 0.55f, "Exhale"}, {10.5, 0.3475f, "Inhale"}}},
        SettingsCase{"ResearchGraphs", Presentation({{"graph_type", "research"}}), true, true, true, true, {}},
        SettingsCase{"GraphsOff",
                     Presentation({{"graph_type", "research"}, {"graphs", false}}), false, false, true, true, {}},
        SettingsCase{"RoomFixedPanel", Presentation({{"head_locked", false}}), false, true, false, true, {}},
        // Ticks of half a second, clamped: 0 gives 0.5 s, 500 gives 60 s, -3 gives 0 s.
        SettingsCase{"TicksClamped",
                     Presentation({{"inhale_ticks", 0}, {"exhale_ticks", 500}, {"hold_in_ticks", -3}}), false, true,
                     true, true, {{0.25, 0.55f, "Inhale"}, {0.6, 0.819f, "Exhale"}, {30.5, 0.55f, "Exhale"}, {60.75, 0.55f, "Inhale"}}},
        SettingsCase{"Holds",
                     Presentation({{"inhale_ticks", 8}, {"hold_in_ticks", 4}, {"exhale_ticks", 12}, {"hold_out_ticks", 4}}),
                     false, true, true, true, {{5, 0.82f, "Hold"}, {9, 0.55f, "Exhale"}, {13, 0.28f, "Hold"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, BreathingOffHidesTheGuide) {
  Build({.preferences = Presentation({{"breathing", false}})});
  Frames(3);
  vorn::Node* group = Find("MovieLiveMetrics")->FindChild("DraggableBreathingGuide");
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->FindChild("BreathingGuide70PercentTransparent")->activeSelf());
  EXPECT_FALSE(group->FindChild("BreathingPhase")->activeSelf());
}

// The layout the person sees and the order in which the panels are registered for dragging
// (their offsets are stored under these names).
TEST_F(TrainingTest, PanelLayoutAndDragRegistration) {
  Build({.preferences = Presentation({{"graph_type", "research"}})});
  Frames(3);

  vorn::Node& hud = *Find("MovieLiveMetrics");
  EXPECT_EQ(hud.parent(), headNode);
  ExpectNear(hud.localPosition(), {0, -0.05f, 2.2f});
  struct Placed {
    const char* name;
    const vorn::Node* parent;
    vorn::Vector3 position;
    float characterSize;  // 0: not a text
  };
  vorn::Node& guide = *hud.FindChild("DraggableBreathingGuide");
  for (const Placed& p : {Placed{"HR", &hud, {-0.32f, -0.25f, 0}, 0.016f},
                          Placed{"SessionRemaining", &hud, {-0.18f, 0.49f, 0}, 0.013f},
                          Placed{"MovieStatus", &hud, {-0.32f, -0.5f, 0}, 0.01f},
                          Placed{"OptionalGraphs", &hud, {0, 0, 0}, 0},
                          Placed{"DraggableBreathingGuide", &hud, {0, 0, 0}, 0},
                          Placed{"BreathingGuide70PercentTransparent", &guide, {-0.18f, 0.03f, 0.65f}, 0},
                          Placed{"BreathingPhase", &guide, {-0.18f, 0.37f, 0}, 0.019f},
                          Placed{"MovieExit", nullptr, {0, 1.6f - 1.1f, 2.2f}, 0}}) {
    SCOPED_TRACE(p.name);
    vorn::Node* node = Find(p.name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), p.parent);
    ExpectNear(node->localPosition(), p.position);
    if (p.characterSize > 0) {
      EXPECT_FLOAT_EQ(node->GetComponent<vorn::TextMesh>()->characterSize(), p.characterSize);
    }
  }
  EXPECT_FLOAT_EQ(Find("BreathingGuide70PercentTransparent")->localScale().x, 0.28f);
  vorn::Node& exitText = *Find("MovieExit")->FindChild("Exit");
  ExpectNear(exitText.localPosition(), {0, 0, 0});
  EXPECT_EQ(exitText.GetComponent<vorn::TextMesh>()->text(), "EXIT (3)");
  EXPECT_EQ(Find("MovieExit")->GetComponentInChildren<vorn::Collider>(), nullptr);

  EXPECT_THAT(RegisteredKeys(*Dragging()),
              ElementsAre("MovieExit", "DraggableHeartGraph", "DraggableFocusGraph", "DraggableOxygenColumn",
                          "DraggablePerfusionColumn", "DraggableRelaxationDial", "DraggableBreathingGuide", "HR",
                          "SessionRemaining", "MovieStatus"));
}

TEST_F(TrainingTest, WithoutResearchGraphsOnlyTheDialGroupIsRegistered) {
  Build();
  Frames(3);
  EXPECT_THAT(RegisteredKeys(*Dragging()), ElementsAre("MovieExit", "DraggableRelaxationDial", "DraggableBreathingGuide",
                                                       "HR", "SessionRemaining", "MovieStatus"));
}

// A room-fixed panel stays where it was placed, 2.2 m ahead and 5 cm below eye height, facing
// the way the person looked; the exit button is room-fixed either way, 1.1 m below eye height.
TEST_F(TrainingTest, RoomFixedPanelStandsWhereThePersonLooked) {
  input.head.rotation = vorn::math::Euler(0, 90, 0);  // looking along +x
  Build({.preferences = Presentation({{"head_locked", false}})});
  Frames(3);
  vorn::Node& hud = *Find("MovieLiveMetrics");
  EXPECT_EQ(hud.parent(), nullptr);
  ExpectNear(hud.position(), {2.2f, 1.55f, 0});
  ExpectNear(hud.forward(), {1, 0, 0});
  ExpectNear(Find("MovieExit")->position(), {2.2f, 0.5f, 0});
  input.head.rotation = vorn::math::Euler(0, 0, 0);
  Frames(2);
  ExpectNear(hud.position(), {2.2f, 1.55f, 0});
}

// Whatever the scene held is silenced and hidden (except the headset's own rig), and the world
// runtime, were it there, is switched off.
TEST_F(TrainingTest, QuietsTheAuthoredScene) {
  vorn::AudioSource* ambience = nullptr;
  vorn::Renderable* backdrop = nullptr;
  vorn::Camera* second = nullptr;
  VantrelVornRuntime* world = nullptr;
  const std::filesystem::path tone = resources / "Ambience.wav";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=5 '" + tone.string() + "'").c_str()), 0);
  Build({.author = [&](vorn::Scene& scene) {
    backdrop = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Cube, "Backdrop").GetComponent<vorn::Renderable>();
    ambience = &scene.CreateNode("Ambience").AddComponent<vorn::AudioSource>();
    ambience->clip = vorn::AudioClip::Load(engine, "Ambience");
    ambience->loop = true;
    vorn::Node& cameraNode = scene.CreateNode("SecondCamera");
    second = &cameraNode.AddComponent<vorn::Camera>();
    second->SetClearFlags(vorn::CameraClearFlags::SolidColor);
    world = &scene.CreateNode("VantrelRuntime").AddComponent<VantrelVornRuntime>();
    vorn::Node& marker = vorn::CreatePrimitive(scene, vorn::PrimitiveType::Sphere, "RigMarker");
    marker.SetParent(scene.Find("XR Origin"), false);
  }});
  ASSERT_TRUE(ambience->isPlaying());
  Frame();

  EXPECT_FALSE(backdrop->enabled());
  EXPECT_FALSE(ambience->isPlaying());
  EXPECT_EQ(second->clearFlags(), vorn::CameraClearFlags::Skybox);
  EXPECT_EQ(camera->clearFlags(), vorn::CameraClearFlags::Skybox);
  EXPECT_FALSE(world->enabled());
  EXPECT_TRUE(Find("RigMarker")->GetComponent<vorn::Renderable>()->enabled());
  // The training's own parts are made after the quieting and are shown.
  Frames(2);
  EXPECT_TRUE(TextOf("HR").node().GetComponent<vorn::Renderable>()->enabled());
}

TEST_F(TrainingTest, WithoutACameraNothingIsBuilt) {
  Build({.sessionSeconds = 0.5, .camera = false});
  RunFor(2);
  EXPECT_EQ(console.Messages(vorn::LogLevel::Error), std::vector<std::string>{"[PicoMovie] Missing camera"});
  EXPECT_EQ(Find("MovieLiveMetrics"), nullptr);
  EXPECT_EQ(Player(), nullptr);
  EXPECT_EQ(Dragging(), nullptr);
  EXPECT_THAT(Events(), ElementsAre("hostStarted"));
}

// A host call that fails ends the start sequence where it is: what was built stays, nothing
// later is built, the loop never runs the session (no deadline ends it), and every bridge
// reference is released.
TEST_F(TrainingTest, AFailingHostCallEndsTheStartSequenceThere) {
  Build({.sessionSeconds = 0.5, .missingMethods = {"registerTrainingReviewTarget"}, .author = [](vorn::Scene& scene) {
           vorn::CreatePrimitive(scene, vorn::PrimitiveType::Cube, "Backdrop");
         }});
  RunFor(2);
  EXPECT_TRUE(Logged("AndroidJavaException in PicoPanoramicTraining.coroutine"));
  EXPECT_TRUE(Logged("[PicoMovie] Saved application UI language=en"));
  EXPECT_TRUE(engine.scene().FindObjectOfType<xr::CameraRig>()->VRModeEnabled);
  EXPECT_TRUE(Find("Backdrop")->GetComponent<vorn::Renderable>()->enabled());  // the quieting came later
  EXPECT_NE(training->node().GetComponent<PicoHeadsetTelemetry>(), nullptr);  // made just before
  EXPECT_EQ(Dragging(), nullptr);
  EXPECT_EQ(Find("MovieLiveMetrics"), nullptr);
  EXPECT_THAT(Events(), ElementsAre("hostStarted", "openPicoTelemetry"));
  EXPECT_EQ(host->openReferences(), 1);  // the telemetry's own, kept while it records
}

struct CaptionCase {
  const char* language;
  const char* exit;
  const char* remaining;
  friend void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.language; }
};

class InterfaceLanguageTest : public TrainingTest, public ::testing::WithParamInterface<CaptionCase> {};

// Right-to-left interfaces put the number first; Hebrew letters come in display order.
TEST_P(InterfaceLanguageTest, CaptionsTheExitAndTheRemainingTime) {
  Build({.language = GetParam().language});
  Frames(3);
  EXPECT_EQ(TextOf("Exit").text(), GetParam().exit);
  EXPECT_EQ(TextOf("SessionRemaining").text(), GetParam().remaining);
  EXPECT_TRUE(Logged(std::string("[PicoMovie] Saved application UI language=") + PicoLocalization::Language));
}

INSTANTIATE_TEST_SUITE_P(Languages, InterfaceLanguageTest,
                         ::testing::Values(CaptionCase{"en", "EXIT (3)", "Time remaining: --"},
                                           CaptionCase{"he", "(3) האיצי", "-- :רתונש ןמזה"},
                                           CaptionCase{"ru", "ВЫХОД (3)", "Осталось времени: --"},
                                           // An unknown code is taken for Hebrew.
                                           CaptionCase{"en-US", "(3) האיצי", "-- :רתונש ןמזה"}),
                         [](const auto& info) { return std::string(info.param.language == std::string("en-US") ? "Unknown" : info.param.language); });

}  // namespace
}  // namespace vantrel::pico::testing
