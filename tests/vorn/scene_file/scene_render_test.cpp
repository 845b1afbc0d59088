#include <cstdlib>

#include <gtest/gtest.h>

#include "../../support/temp_dir.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/audio/silent_audio_output.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh_filter.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/mesh.hpp"
#include "vorn/scene_file/scene_file.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vorn {
namespace {

class Painter : public Component {
 public:
  Handle<Shader> GraphShader;
  Handle<Shader> Fallback;
  BOOST_DESCRIBE_CLASS(Painter, (Component), (GraphShader, Fallback), (), ())
};

class SceneRenderTest : public ::testing::Test {
 protected:
  SceneRenderTest() { registry.Add<Painter>("Painter"); }
  ManualClock clock;
  Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
  ComponentRegistry registry;
};

TEST_F(SceneRenderTest, BuildsShadersSkyPrimitivesMaterialsTextsAndCameras) {
  Scene& scene = LoadSceneText(engine, registry, R"({
    "shaders": [{"name": "Vantrel/Graph", "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]},
                                                          {"name": "_Width", "type": "Float", "default": 0.5}],
                 "queue": 3000}],
    "sky": {"shader": "Unlit/Color", "color": [0.1, 0.2, 0.3]},
    "nodes": [
      {"name": "Camera", "tag": "MainCamera",
       "camera": {"clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1], "fieldOfView": 90, "stereo": true}},
      {"name": "Orb", "primitive": "Sphere",
       "material": {"shader": "Vantrel/Graph", "color": [1, 0, 0, 0.5], "floats": {"_Width": 2}, "renderQueue": 3100,
                    "keywords": ["GLOW"]},
       "components": [{"type": "Painter", "settings": {"GraphShader": "Vantrel/Graph", "Fallback": null}}]},
      {"name": "Screen", "primitive": "Quad", "collider": false},
      {"name": "Label", "text": {"text": "EXIT", "fontSize": 96, "characterSize": 0.018, "anchor": "MiddleCenter",
                                 "alignment": "Center", "style": "Bold", "color": [1, 1, 1, 1]}}
    ]})",
                               "render.json");
  Camera* camera = Camera::main(scene);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->clearFlags(), CameraClearFlags::SolidColor);
  EXPECT_EQ(camera->fieldOfView(), 90);
  EXPECT_TRUE(camera->stereoEnabled());
  ASSERT_TRUE(scene.skybox);
  EXPECT_EQ(scene.skybox->shader()->name(), "Unlit/Color");
  EXPECT_NEAR(scene.skybox->color().b, 0.3f, 1e-6);

  Node* orb = scene.Find("Orb");
  EXPECT_EQ(orb->GetComponent<MeshFilter>()->mesh()->name(), "Sphere");
  EXPECT_NE(orb->GetComponent<Collider>(), nullptr);
  Material* material = orb->GetComponent<MeshRenderer>()->sharedMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->name(), "Orb Material");
  EXPECT_EQ(material->color(), (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(material->GetFloat("_Width"), 2);
  EXPECT_EQ(material->renderQueue(), 3100);
  EXPECT_TRUE(material->IsKeywordEnabled("GLOW"));
  EXPECT_TRUE(material->HasProperty("_Width"));
  auto* painter = orb->GetComponent<Painter>();
  EXPECT_EQ(painter->GraphShader.get(), material->shader());
  EXPECT_FALSE(painter->Fallback);

  EXPECT_EQ(scene.Find("Screen")->GetComponent<Collider>(), nullptr);
  auto* text = scene.Find("Label")->GetComponent<TextMesh>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "EXIT");
  EXPECT_EQ(text->fontSize(), 96);
  EXPECT_EQ(text->anchor(), TextAnchor::MiddleCenter);
  EXPECT_EQ(text->fontStyle(), FontStyle::Bold);
  engine.Step();
  EXPECT_GT(text->mesh().bounds().size().x, 0.1f);  // laid out with the real font
}

// The renderer's shader files are found by name: a scene assigns them without declaring them.
TEST_F(SceneRenderTest, ResourceShadersNeedNoDeclaration) {
  Scene& scene = LoadSceneText(engine, registry, R"({
    "sky": {"shader": "Skybox/Panoramic", "floats": {"_Rotation": 90}},
    "nodes": [{"name": "Screen", "primitive": "Quad", "material": {"shader": "PicoChromaKey"},
               "components": [{"type": "Painter", "settings": {"GraphShader": "Vantrel/Graph"}}]}]})",
                               "resource_shaders.json");
  ASSERT_TRUE(scene.skybox);
  EXPECT_TRUE(scene.skybox->HasProperty("_ImageType"));
  EXPECT_EQ(scene.skybox->GetFloat("_Rotation"), 90);
  Material* keyed = scene.Find("Screen")->GetComponent<MeshRenderer>()->sharedMaterial();
  EXPECT_EQ(keyed->shader()->name(), "PicoChromaKey");
  EXPECT_FLOAT_EQ(keyed->GetFloat("_Threshold"), 0.15f);
  EXPECT_EQ(keyed->renderQueue(), RenderQueue::Transparent);
  auto* painter = scene.Find("Screen")->GetComponent<Painter>();
  ASSERT_TRUE(painter->GraphShader);
  EXPECT_TRUE(painter->GraphShader->HasProperty("_Color"));
}

// An authored sound: its clip from the resources, set before it wakes and plays.
TEST_F(SceneRenderTest, AnAudioSourcePlaysItsClipOnAwake) {
  SilentAudioOutput audio(clock);
  const ServiceRegistration output = engine.services().Provide<AudioOutput>(audio);
  TempDir resources;
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=1 '" + (resources / "Hum.wav").string() + "'").c_str()), 0);
  engine.resources().AddRoot(resources.path());
  Scene& scene = LoadSceneText(engine, registry, R"({
    "nodes": [{"name": "Ambience", "audio": {"clip": "Hum", "volume": 0.4, "loop": true}},
              {"name": "Quiet", "audio": {"clip": "Hum", "playOnAwake": false}}]})",
                               "audio.json");
  auto* ambience = scene.Find("Ambience")->GetComponent<AudioSource>();
  ASSERT_NE(ambience, nullptr);
  EXPECT_TRUE(ambience->isPlaying());
  EXPECT_FLOAT_EQ(ambience->volume, 0.4f);
  EXPECT_TRUE(ambience->loop);
  ASSERT_EQ(audio.played().size(), 1u);
  EXPECT_EQ(audio.played()[0].clip, "Hum");
  EXPECT_TRUE(audio.played()[0].settings.loop);
  EXPECT_FALSE(scene.Find("Quiet")->GetComponent<AudioSource>()->isPlaying());
}

struct BadRender {
  std::string json;
  std::string message;
};

TEST_F(SceneRenderTest, RenderPartsThatDoNotFitNameTheirPlaceAndLeaveNothing) {
  const size_t assetsBefore = engine.assetCount();
  const BadRender cases[] = {
      {R"({"nodes": [{"name": "A", "primitive": "Cylinder"}]})", "/nodes/0/primitive: unknown value \"Cylinder\""},
      {R"({"nodes": [{"name": "A", "primitive": "Quad", "material": {"shader": "Nope"}}]})",
       "/nodes/0/material/shader: unknown shader \"Nope\""},
      {R"({"nodes": [{"name": "A", "material": {"shader": "Standard"}}]})", "/nodes/0/material: a material needs a \"primitive\""},
      {R"({"nodes": [{"name": "A", "primitive": "Quad", "material": {"shader": "Standard", "floats": {"_X": "big"}}}]})",
       "/nodes/0/material/floats/_X: expected a number"},
      {R"({"nodes": [{"name": "A", "primitive": "Quad", "text": {"text": "x"}}]})", "/nodes/0/text: a text mesh and a primitive"},
      {R"({"nodes": [{"name": "A", "text": {"font": "Fonts/Missing"}}]})", "/nodes/0/text/font: no font resource"},
      {R"({"nodes": [{"name": "A", "camera": {"clearFlags": "Sky"}}]})", "/nodes/0/camera/clearFlags: unknown value \"Sky\""},
      {R"({"nodes": [{"name": "A", "audio": {"clip": "Sounds/Missing"}}]})", "/nodes/0/audio/clip: no audio clip resource"},
      {R"({"nodes": [{"name": "A", "audio": {"volume": "loud"}}]})",
       "/nodes/0/audio/volume: expected a number"},
      {R"({"shaders": [{"name": "S", "properties": [{"name": "_T", "type": "Texture", "default": 1}]}]})",
       "/shaders/0/properties/0/default: a texture property has no default"},
      {R"({"sky": {"shader": "Unlit/Color"}, "nodes": [{"name": "A", "components": [{"type": "Painter", "settings": {"GraphShader": "Gone"}}]}]})",
       "settings/GraphShader (node A, Painter.GraphShader): unknown shader \"Gone\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      LoadSceneText(engine, registry, c.json, "bad.json");
      FAIL();
    } catch (const SceneFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(engine.scene().roots().empty());
    EXPECT_FALSE(engine.scene().skybox);
    EXPECT_EQ(engine.assetCount(), assetsBefore);
  }
}

}  // namespace
}  // namespace vorn
