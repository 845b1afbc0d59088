#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../support/temp_dir.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/shader_declaration.hpp"
#include "vorn/render/shaders.hpp"

namespace vorn {
namespace {

TEST(ShaderDeclaration, ReadsUniformTypesDefaultsAndQueue) {
  const ShaderDeclaration d = ReadShaderDeclaration(R"(// a header comment: uniform float _NotOne;
#pragma vorn blend SrcAlpha OneMinusSrcAlpha
uniform mat4 vorn_ObjectToWorld;
uniform mat3 _RendererOnly;
uniform sampler2D _MainTex;
uniform vec4 _KeyColor = vec4(0.0, 0.0, 1.0, 1.0);
uniform vec4 _Tint = vec4(0.5);   // a vector: not named ...Color
uniform vec3 _Offset;
  uniform float _Threshold = 0.3;
uniform int _Layout = 2;
uniform bool _Mirror = true;
)");
  EXPECT_EQ(d.renderQueue, RenderQueue::Transparent);
  struct Expected {
    const char* name;
    ShaderPropertyType type;
    Vector4 value;
  };
  const Expected expected[] = {{"_MainTex", ShaderPropertyType::Texture, Vector4(0)},
                               {"_KeyColor", ShaderPropertyType::Color, Vector4(0, 0, 1, 1)},
                               {"_Tint", ShaderPropertyType::Vector, Vector4(0.5f)},
                               {"_Offset", ShaderPropertyType::Vector, Vector4(0)},
                               {"_Threshold", ShaderPropertyType::Float, Vector4(0.3f, 0, 0, 0)},
                               {"_Layout", ShaderPropertyType::Int, Vector4(2, 0, 0, 0)},
                               {"_Mirror", ShaderPropertyType::Int, Vector4(1, 0, 0, 0)}};
  ASSERT_EQ(d.properties.size(), std::size(expected));
  for (size_t i = 0; i < d.properties.size(); ++i) {
    EXPECT_EQ(d.properties[i].name, expected[i].name);
    EXPECT_EQ(d.properties[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(d.properties[i].defaultValue, expected[i].value) << expected[i].name;
  }

  EXPECT_EQ(ReadShaderDeclaration("#pragma vorn blend off\nuniform float _A;\n").renderQueue, RenderQueue::Geometry);
  EXPECT_EQ(ReadShaderDeclaration("#pragma vorn zwrite off\n").renderQueue, RenderQueue::Geometry);
}

TEST(ShaderDeclaration, UnreadableUniformNamesItsLine) {
  for (const char* source : {"\nuniform vec4 _Color = vec4(1, 2);\n", "\nuniform float _A = half;\n",
                             "\nuniform float _A = 1.0\n", "\nuniform sampler2D _T = 1;\n"}) {
    try {
      ReadShaderDeclaration(source);
      ADD_FAILURE() << "accepted: " << source;
    } catch (const std::invalid_argument& e) {
      EXPECT_TRUE(std::string_view(e.what()).starts_with("line 2: ")) << e.what();
    }
  }
}

// The shaders the scenes assign come from the resources by name, without anyone registering them.
TEST(ShaderRegistry, FindsResourceShadersByName) {
  ManualClock clock;
  Engine engine{&clock, {VANTREL_ASSETS_DIR}};
  struct Case {
    const char* shader;
    const char* property;
    ShaderPropertyType type;
    Vector4 value;
    int queue;
  };
  const Case cases[] = {
      {"PicoChromaKey", "_Spill", ShaderPropertyType::Float, Vector4(1, 0, 0, 0), RenderQueue::Transparent},
      {"PicoChromaKey", "_MainTex", ShaderPropertyType::Texture, Vector4(0), RenderQueue::Transparent},
      {"Skybox/Panoramic", "_Rotation", ShaderPropertyType::Float, Vector4(0), RenderQueue::Geometry},
      {"Skybox/Panoramic", "_Mapping", ShaderPropertyType::Float, Vector4(1, 0, 0, 0), RenderQueue::Geometry},
      {"Vantrel/Graph", "_Color", ShaderPropertyType::Color, Vector4(1), RenderQueue::Transparent},
      {"Vantrel/Breathing", "_Color", ShaderPropertyType::Color, Vector4(1), RenderQueue::Transparent},
      {"Vantrel/Screen", "_Layout", ShaderPropertyType::Float, Vector4(0), RenderQueue::Geometry},
  };
  for (const Case& c : cases) {
    Shader* shader = Shader::Find(engine, c.shader);
    ASSERT_NE(shader, nullptr) << c.shader;
    EXPECT_EQ(shader->name(), c.shader);
    EXPECT_TRUE(shader->isSupported());
    EXPECT_EQ(shader->renderQueue(), c.queue) << c.shader;
    const ShaderProperty* p = shader->FindProperty(c.property);
    ASSERT_NE(p, nullptr) << c.shader << " " << c.property;
    EXPECT_EQ(p->type, c.type) << c.shader << " " << c.property;
    EXPECT_EQ(p->defaultValue, c.value) << c.shader << " " << c.property;
    EXPECT_EQ(Shader::Find(engine, c.shader), shader) << "loaded once";
  }
  Material& keyed = engine.CreateAsset<Material>(Shader::Find(engine, "PicoChromaKey"), "keyed");
  EXPECT_FLOAT_EQ(keyed.GetFloat("_Threshold"), 0.15f);
  EXPECT_EQ(keyed.renderQueue(), RenderQueue::Transparent);
}

TEST(ShaderRegistry, MissingOrBrokenResourceIsAbsentAndReportedOnce) {
  const TempDir root;  // this process's own: another run of the test may be writing its file
  std::filesystem::create_directories(root / "shaders/Test");
  std::ofstream(root / "shaders/Test/Broken.glsl") << "uniform vec4 _Color = vec4(1, 2);\n";
  CapturingSink sink;
  ManualClock clock;
  Engine engine{&clock, {root.path()}};
  engine.console().AddSink(&sink);

  EXPECT_EQ(Shader::Find(engine, "Test/Broken"), nullptr);
  EXPECT_EQ(Shader::Find(engine, "Test/Broken"), nullptr);
  EXPECT_EQ(Shader::Find(engine, "Test/Missing"), nullptr);
  EXPECT_EQ(Shader::Find(engine, "../" + root.path().filename().string() + "/shaders/Test/Broken"), nullptr);
  ASSERT_EQ(sink.lines().size(), 1u);
  EXPECT_NE(sink.lines()[0].message.find("shaders/Test/Broken.glsl: line 1:"), std::string::npos)
      << sink.lines()[0].message;

  // A shader registered by hand afterwards is found all the same.
  Shader& registered = Shaders::Of(engine).Register("Test/Missing", {});
  EXPECT_EQ(Shader::Find(engine, "Test/Missing"), &registered);
}

}  // namespace
}  // namespace vorn
