#include "vorn/scene_file/scene_file.hpp"

#include <gtest/gtest.h>

#include "vorn/core/engine.hpp"

namespace vorn {
namespace {

enum class Mode { Calm, Stress };
BOOST_DESCRIBE_ENUM(Mode, Calm, Stress)

struct Range {
  float Min = 0;
  float Max = 1;
};
BOOST_DESCRIBE_STRUCT(Range, (), (Min, Max))

std::vector<std::string> awakeLog;

class Relay : public Component {
 public:
  std::string Host = "127.0.0.1";
  int Port = 8080;
  std::uint8_t Retries = 3;
  bool Verbose = false;

 protected:
  void Awake() override { awakeLog.push_back("Relay " + Host + ":" + std::to_string(Port)); }
  BOOST_DESCRIBE_CLASS(Relay, (Component), (Host, Port, Retries, Verbose), (), ())
};

class Runtime : public Component {
 public:
  float Gain = 1;
  double Rate = 75;
  Vector3 Offset{0};
  Color Tint = Color::White();
  Mode Start = Mode::Calm;
  std::vector<int> Steps;
  Range Band;
  Handle<Node> Orb;
  Handle<Relay> Client;
  Handle<Relay> Backup;
  // What Awake saw: every field is set before any component wakes.
  bool sawClient = false;

 protected:
  void Awake() override {
    sawClient = static_cast<bool>(Client);
    awakeLog.push_back("Runtime");
  }
  BOOST_DESCRIBE_CLASS(Runtime, (Component), (Gain, Rate, Offset, Tint, Start, Steps, Band, Orb, Client, Backup), (),
                       ())
};

class SceneFileTest : public ::testing::Test {
 protected:
  SceneFileTest() {
    registry.Add<Relay>("Relay");
    registry.Add<Runtime>("Runtime");
    awakeLog.clear();
  }
  ManualClock clock;
  Engine engine{&clock};
  ComponentRegistry registry;
};

TEST_F(SceneFileTest, BuildsNodesAndBindsSettingsBeforeAnyComponentWakes) {
  Scene& scene = LoadSceneText(engine, registry, R"({
    // Comments and trailing commas are allowed.
    "name": "sample",
    "nodes": [
      {"name": "World", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [
         {"type": "Runtime", "settings": {
            "Gain": 2, "Rate": 72.5, "Offset": [0.5, -1, 0], "Tint": [1, 0, 0], "Start": "Stress",
            "Steps": [1, 2, 3], "Band": {"Max": 5}, "Orb": "World/Orb", "Client": "Services/Relay",
            "Backup": "Services/Relay#Relay"}}
       ],
       "children": [{"name": "Orb", "tag": "Focus", "active": false}]},
      {"name": "Services", "children": [
        {"name": "Relay", "components": [{"type": "Relay", "settings": {"Host": "10.0.0.2", "Port": 9000}}]}]},
      {"name": "Late", "parent": "World/Orb", "components": [{"type": "Relay", "enabled": false}]},
    ],
  })",
                               "sample.json");
  EXPECT_EQ(scene.name(), "sample");
  ASSERT_EQ(scene.roots().size(), 2u);
  Node& world = *scene.roots()[0];
  EXPECT_EQ(world.localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(world.localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(world.localScale(), Vector3(2));
  Node* orb = world.FindChild("Orb");
  ASSERT_NE(orb, nullptr);
  EXPECT_EQ(orb->tag(), "Focus");
  EXPECT_FALSE(orb->activeSelf());
  ASSERT_NE(orb->FindChild("Late"), nullptr);

  auto* runtime = world.GetComponent<Runtime>();
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(runtime->Gain, 2);
  EXPECT_EQ(runtime->Rate, 72.5);
  EXPECT_EQ(runtime->Offset, Vector3(0.5f, -1, 0));
  EXPECT_EQ(runtime->Tint, (Color{1, 0, 0, 1}));
  EXPECT_EQ(runtime->Start, Mode::Stress);
  EXPECT_EQ(runtime->Steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(runtime->Band.Min, 0);
  EXPECT_EQ(runtime->Band.Max, 5);
  EXPECT_EQ(runtime->Orb.get(), orb);
  Relay* relay = scene.roots()[1]->FindChild("Relay")->GetComponent<Relay>();
  EXPECT_EQ(runtime->Client.get(), relay);
  EXPECT_EQ(runtime->Backup.get(), relay);
  EXPECT_TRUE(runtime->sawClient);
  EXPECT_EQ(relay->Host, "10.0.0.2");
  EXPECT_EQ(relay->Retries, 3);  // not in the file: the declared default
  EXPECT_FALSE(orb->FindChild("Late")->GetComponent<Relay>()->enabled());
  // File order; the disabled relay on an inactive node has not woken.
  EXPECT_EQ(awakeLog, (std::vector<std::string>{"Runtime", "Relay 10.0.0.2:9000"}));
}

struct BadScene {
  std::string name;
  std::string json;
  std::string place;    // expected in the message
  std::string problem;  // expected in the message
};

void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

class SceneFileErrors : public SceneFileTest, public ::testing::WithParamInterface<BadScene> {};

// Each bad file names its place, and nothing of it is left or has woken.
TEST_P(SceneFileErrors, NameThePlaceAndBuildNothing) {
  const BadScene& bad = GetParam();
  try {
    LoadSceneText(engine, registry, bad.json, "scenes/bad.json");
    FAIL() << "loaded";
  } catch (const SceneFileError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("scenes/bad.json: ", 0), 0u) << message;
    EXPECT_NE(message.find(bad.place), std::string::npos) << message;
    EXPECT_NE(message.find(bad.problem), std::string::npos) << message;
  }
  EXPECT_TRUE(engine.scene().roots().empty());
  EXPECT_TRUE(awakeLog.empty());
  EXPECT_EQ(engine.componentCount(), 0u);
  engine.Step();  // nothing dangles
}

const std::string kRelayNode = R"({"name": "A", "components": [{"type": "Relay"}]}, )";

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFileErrors,
    ::testing::Values(
        BadScene{"UnknownComponent", R"({"nodes": [)" + kRelayNode + R"({"name": "B", "components": [{"type": "Nope"}]}]})",
                 "/nodes/1/components/0/type", "unknown component type \"Nope\""},
        BadScene{"UnknownField",
                 R"({"nodes": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Relay", "settings": {"Hots": "x"}}]}]}]})",
                 "/nodes/0/children/0/components/0/settings/Hots (node A/B, Relay.Hots)",
                 "unknown field \"Hots\" (fields: Host, Port, Retries, Verbose)"},
        BadScene{"WrongType", R"({"nodes": [{"name": "A", "components": [{"type": "Relay", "settings": {"Port": "80"}}]}]})",
                 "/nodes/0/components/0/settings/Port (node A, Relay.Port)", "expected an integer, found a string"},
        BadScene{"OutOfRange",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Relay", "settings": {"Retries": 300}}]}]})",
                 "settings/Retries", "out of range [0, 255]"},
        BadScene{"WholeNumberOutOfRange",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Relay", "settings": {"Retries": 3e2}}]}]})",
                 "settings/Retries", "integer 300 out of range [0, 255]"},
        BadScene{"FractionForInteger",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Relay", "settings": {"Port": 80.5}}]}]})",
                 "settings/Port", "expected an integer, found 80.5"},
        BadScene{"BadVectorItem",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Runtime", "settings": {"Steps": [1, true]}}]}]})",
                 "settings/Steps/1 (node A, Runtime.Steps)", "expected an integer, found a boolean"},
        BadScene{"BadNestedField",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Runtime", "settings": {"Band": {"Mid": 1}}}]}]})",
                 "settings/Band/Mid (node A, Runtime.Band)", "unknown field \"Mid\""},
        BadScene{"UnknownEnumerator",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Runtime", "settings": {"Start": "Panic"}}]}]})",
                 "settings/Start", "unknown value \"Panic\" (one of: Calm, Stress)"},
        BadScene{"DanglingNode",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Runtime", "settings": {"Orb": "A/Orb"}}]}]})",
                 "settings/Orb (node A, Runtime.Orb)", "dangling reference \"A/Orb\""},
        BadScene{"NodeWithoutTheComponent",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Runtime", "settings": {"Client": "A"}}]}]})",
                 "settings/Client", "the node has no component of the field's type"},
        BadScene{"ComponentOfAnotherType",
                 R"({"nodes": [{"name": "A", "components": [{"type": "Runtime", "settings": {"Client": "A#Runtime"}}]}]})",
                 "settings/Client", "is not of the field's type"},
        BadScene{"AmbiguousReference",
                 R"({"nodes": [)" + kRelayNode + kRelayNode +
                     R"({"name": "C", "components": [{"type": "Runtime", "settings": {"Client": "A"}}]}]})",
                 "/nodes/2/components/0/settings/Client", "ambiguous reference \"A\""},
        BadScene{"ShortVector", R"({"nodes": [{"name": "A", "position": [1, 2]}]})", "/nodes/0/position",
                 "expected 3 numbers, found 2 items"},
        BadScene{"UnknownNodeKey", R"({"nodes": [{"name": "A", "colour": [1, 2, 3]}]})", "/nodes/0/colour",
                 "unknown key \"colour\""},
        BadScene{"NamelessNode", R"({"nodes": [)" + kRelayNode + R"({"tag": "x"}]})", "/nodes/1",
                 "a node needs a \"name\""},
        BadScene{"SlashInName", R"({"nodes": [{"name": "A/B"}]})", "/nodes/0/name", "contain neither '/' nor '#'"},
        BadScene{"UnknownParent", R"({"nodes": [{"name": "A", "parent": "Z"}]})", "/nodes/0/parent",
                 "dangling reference \"Z\""},
        BadScene{"InvalidJson", "{\"nodes\": [\n  {\"name\": \"A\",,}\n]}", "line 2, column 16", "invalid JSON"},
        BadScene{"NotAnObject", R"([1, 2])", "scenes/bad.json: /:", "expected an object, found an array"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SceneFileTest, OverridesApplyToEveryComponentOfTheirTypeBeforeAnyWakes) {
  const std::string file = R"({"nodes": [
    {"name": "A", "components": [{"type": "Relay", "settings": {"Port": 1}}]},
    {"name": "B", "components": [{"type": "Relay"}, {"type": "Runtime"}]}]})";
  SceneLoadOptions options;
  options.overrides.push_back({"Relay", {{"Host", "10.1.1.1"}, {"Port", 9000}}, "--relay ws://10.1.1.1:9000/", false});
  SceneFileIndex index;
  LoadSceneText(engine, registry, file, "o.json", options, &index);
  EXPECT_EQ(awakeLog, (std::vector<std::string>{"Relay 10.1.1.1:9000", "Relay 10.1.1.1:9000", "Runtime"}));
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[2].typeName, "Runtime");
  EXPECT_EQ(index[2].component.get(), engine.scene().Find("B")->GetComponent<Runtime>());

  // An optional override of a type the scene lacks is no error.
  options.overrides = {{"Runtime", {{"Gain", 3}}, "--relay-like", false}};
  EXPECT_NO_THROW(LoadSceneText(engine, registry, R"({"nodes": [{"name": "A"}]})", "o.json", options));
}

struct BadOverride {
  SceneOverride override;
  std::string message;
};

TEST_F(SceneFileTest, OverridesThatDoNotFitNameTheirOptionAndBuildNothing) {
  const std::string file = R"({"nodes": [{"name": "A", "components": [{"type": "Relay"}]}]})";
  const BadOverride cases[] = {
      {{"Relay", {{"Port", "x"}}, "--set Relay.Port=x", true}, "--set Relay.Port=x: Relay.Port: expected an integer"},
      {{"Relay", {{"Prot", 1}}, "--set Relay.Prot=1", true}, "--set Relay.Prot=1: Relay.Prot: unknown field"},
      {{"Nope", {{"X", 1}}, "--set Nope.X=1", true}, "--set Nope.X=1: no component type Nope is registered"},
      {{"Runtime", {{"Gain", 2}}, "--set Runtime.Gain=2", true}, "--set Runtime.Gain=2: the scene has no Runtime"},
  };
  for (const auto& [override, message] : cases) {
    SCOPED_TRACE(override.origin);
    SceneLoadOptions options;
    options.overrides.push_back(override);
    try {
      LoadSceneText(engine, registry, file, "o.json", options);
      FAIL();
    } catch (const SceneOverrideError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
    EXPECT_TRUE(awakeLog.empty());
    EXPECT_TRUE(engine.scene().roots().empty());
  }
}

TEST_F(SceneFileTest, MissingFileIsReported) {
  EXPECT_THROW(LoadSceneFile(engine, registry, "no/such/scene.json"), SceneFileError);
}

}  // namespace
}  // namespace vorn
