#include <gtest/gtest.h>

#include "vorn/core/engine.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/shaders.hpp"

namespace vorn {
namespace {

class MaterialTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Engine engine{&clock};
  Scene& scene = engine.NewScene("materials");
  Shaders& shaders = Shaders::Of(engine);

  void Frame() {
    clock.Advance(1.0 / 60);
    engine.Step();
  }
};

TEST_F(MaterialTest, BuiltinShadersDeclareWhatMaterialsSetOnThem) {
  // The overlay-line material sets blend, cull and depth state only where declared.
  Shader* overlay = shaders.Find(BuiltinShaders::InternalColored);
  ASSERT_NE(overlay, nullptr);
  for (const char* name : {"_Color", "_SrcBlend", "_DstBlend", "_Cull", "_ZWrite", "_ZTest"})
    EXPECT_TRUE(overlay->HasProperty(name)) << name;
  Shader* unlit = shaders.Find(BuiltinShaders::UnlitColor);
  ASSERT_NE(unlit, nullptr);
  EXPECT_TRUE(unlit->HasProperty("_Color"));
  EXPECT_FALSE(unlit->HasProperty("_ZTest"));
  for (auto name : {BuiltinShaders::SpritesDefault, BuiltinShaders::Standard, BuiltinShaders::Text})
    ASSERT_NE(shaders.Find(name), nullptr) << name;
  EXPECT_EQ(shaders.Find("Nope/Missing"), nullptr);
  EXPECT_EQ(Shader::Find(engine, "Unlit/Color"), unlit);
}

TEST_F(MaterialTest, ValuesKeywordsAndQueue) {
  Shader& shader = shaders.Register("Test/Sky", {{"_Rotation", ShaderPropertyType::Float, Vector4(0)},
                                                 {"_Tint", ShaderPropertyType::Color, Vector4(0.5f, 0.5f, 0.5f, 1)},
                                                 {"_MainTex", ShaderPropertyType::Texture, Vector4(0)}},
                                    RenderQueue::Background);
  Material& m = engine.CreateAsset<Material>(&shader, "sky");
  EXPECT_EQ(m.renderQueue(), RenderQueue::Background);
  m.SetRenderQueue(5000);
  EXPECT_EQ(m.renderQueue(), 5000);

  EXPECT_TRUE(m.HasProperty("_Rotation"));
  EXPECT_FALSE(m.HasProperty("_Layout"));
  // Unset values read the shader's defaults.
  EXPECT_EQ(m.GetColor("_Tint"), (Color{0.5f, 0.5f, 0.5f, 1}));
  m.SetFloat("_Rotation", 90);
  m.SetInt("_Mapping", 1);  // not declared: kept all the same
  m.SetFloat("_Layout", 2);
  m.SetFloat("_Layout", 1);  // overwrites
  EXPECT_FLOAT_EQ(m.GetFloat("_Rotation"), 90);
  EXPECT_EQ(m.GetInt("_Mapping"), 1);
  EXPECT_FLOAT_EQ(m.GetFloat("_Layout"), 1);

  RenderTexture& texture = engine.CreateAsset<RenderTexture>(8, 8);
  m.SetMainTexture(&texture);
  EXPECT_EQ(m.GetTexture("_MainTex"), &texture);

  m.EnableKeyword("_MAPPING_6_FRAMES_LAYOUT");
  m.EnableKeyword("_MAPPING_6_FRAMES_LAYOUT");
  EXPECT_EQ(m.shaderKeywords().size(), 1u);
  m.DisableKeyword("_MAPPING_6_FRAMES_LAYOUT");
  EXPECT_FALSE(m.IsKeywordEnabled("_MAPPING_6_FRAMES_LAYOUT"));

  // A copy is independent of its source.
  m.SetColor({0.1f, 0.2f, 0.3f, 1});
  Material& copy = engine.CreateAsset<Material>(m);
  copy.SetFloat("_Rotation", 0);
  EXPECT_EQ(copy.shader(), &shader);
  EXPECT_EQ(copy.color(), (Color{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(copy.renderQueue(), 5000);
  EXPECT_FLOAT_EQ(m.GetFloat("_Rotation"), 90);
}

TEST_F(MaterialTest, RegisteringAgainRedeclaresInPlace) {
  Shader& first = shaders.Register("Scene/Graph", {{"_Color", ShaderPropertyType::Color, Vector4(1)}});
  Material& m = engine.CreateAsset<Material>(&first);
  Shader& second = shaders.Register("Scene/Graph", {{"_Layout", ShaderPropertyType::Float, Vector4(0)}});
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(m.shader(), &first);
  EXPECT_TRUE(m.HasProperty("_Layout"));
  EXPECT_FALSE(m.HasProperty("_Color"));
}

TEST_F(MaterialTest, DestroyedAssetsReadAbsentAfterTheFrame) {
  Handle<Material> material = &engine.CreateAsset<Material>(shaders.Find(BuiltinShaders::UnlitColor));
  Handle<RenderTexture> texture = &engine.CreateAsset<RenderTexture>(4, 4);
  material->SetMainTexture(texture.get());
  struct Destroyer : Component {
    std::function<void()> action;
    void Update() override {
      if (action) action();
      action = nullptr;
    }
  };
  bool stillThereDuringFrame = false;
  auto& destroyer = scene.CreateNode("destroyer").AddComponent<Destroyer>();
  destroyer.action = [&] {
    engine.Destroy(*material);
    engine.Destroy(*texture);
    stillThereDuringFrame = material && texture;
  };
  Frame();  // starts the component
  Frame();  // destroys
  EXPECT_TRUE(stillThereDuringFrame);
  EXPECT_FALSE(material);
  EXPECT_FALSE(texture);
}

TEST_F(MaterialTest, RendererInstanceIsOwnCopyAndGoesWithTheRenderer) {
  Material& shared = engine.CreateAsset<Material>(shaders.Find(BuiltinShaders::Standard), "Leaf");
  Node& a = CreatePrimitive(scene, PrimitiveType::Sphere, "a");
  Node& b = CreatePrimitive(scene, PrimitiveType::Sphere, "b");
  a.GetComponent<MeshRenderer>()->SetSharedMaterial(&shared);
  b.GetComponent<MeshRenderer>()->SetSharedMaterial(&shared);

  Handle<Material> own = a.GetComponent<MeshRenderer>()->material();
  ASSERT_TRUE(own);
  EXPECT_NE(own.get(), &shared);
  EXPECT_EQ(own->name(), "Leaf (Instance)");
  EXPECT_EQ(a.GetComponent<MeshRenderer>()->material(), own.get());  // made once
  own->SetColor({1, 0, 0, 1});
  EXPECT_EQ(shared.color(), Color::White());
  EXPECT_EQ(b.GetComponent<MeshRenderer>()->sharedMaterial(), &shared);

  engine.Destroy(a);
  EXPECT_FALSE(own);
}

}  // namespace
}  // namespace vorn
