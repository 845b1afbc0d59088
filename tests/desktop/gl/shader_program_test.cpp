#include "desktop/gl/shader_program.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "desktop/gl/shader_library.hpp"
#include "vorn/render/shaders.hpp"
#include "gl_fixture.hpp"

namespace desktop::gl {
namespace {

using testing::Near;
using testing::PixelAt;
using testing::Rgba;

class MapSource final : public PropertySource {
 public:
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, glm::vec4, std::less<>> vectors;
  std::optional<float> Float(std::string_view name) const override {
    auto it = floats.find(name);
    return it == floats.end() ? std::nullopt : std::optional<float>(it->second);
  }
  std::optional<glm::vec4> Vector(std::string_view name) const override {
    auto it = vectors.find(name);
    return it == vectors.end() ? std::nullopt : std::optional<glm::vec4>(it->second);
  }
  GLuint Texture(std::string_view) const override { return 0; }
};

class ShaderProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::SharedContext(); }
};

// Every shader the project ships compiles and links on the software rasteriser.
TEST_F(ShaderProgramTest, EveryShippedShaderBuilds) {
  const std::filesystem::path root = std::filesystem::path(VANTREL_ASSETS_DIR) / "shaders";
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".glsl") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NO_THROW(ShaderProgram(entry.path().string(), text.str())) << entry.path();
    ++count;
  }
  EXPECT_GT(count, 0);
}

struct PragmaCase {
  const char* name;
  const char* pragmas;
  RenderState expected;
  int passes = 1;
};

class PragmaTest : public ShaderProgramTest, public ::testing::WithParamInterface<PragmaCase> {};

constexpr const char* kBody = R"(
#ifdef VERTEX
void main() { gl_Position = vec4(vorn_Position, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)";

TEST_P(PragmaTest, SetsTheDefaultState) {
  const ShaderProgram program("test", GetParam().pragmas + std::string(kBody));
  EXPECT_EQ(program.defaultState(), GetParam().expected);
  EXPECT_EQ(program.passes(), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Pragmas, PragmaTest,
    ::testing::Values(
        PragmaCase{"None", "", RenderState{}},
        PragmaCase{"AlphaBlend", "#pragma vorn blend SrcAlpha OneMinusSrcAlpha\n", RenderState{5, 10, 2, true, 4}},
        PragmaCase{"LaterWins", "#pragma vorn blend One One\n#pragma vorn blend off\n", RenderState{1, 0, 2, true, 4}},
        PragmaCase{"Overlay", "#pragma vorn zwrite off\n#pragma vorn ztest Always\n#pragma vorn cull Off\n",
                   RenderState{1, 0, 0, false, 8}},
        PragmaCase{"Whitespace", "  #pragma   vorn cull\tFront\r\n", RenderState{1, 0, 1, true, 4}},
        PragmaCase{"OtherPragma", "#pragma optimize(on)\n", RenderState{}},
        PragmaCase{"TwoPasses", "#pragma vorn passes 2\n#pragma vorn cull Off\n", RenderState{1, 0, 0, true, 4}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShaderProgramTest, MalformedPragmaNamesFileAndLine) {
  for (const char* bad : {"#pragma vorn blend SrcAlpha\n", "#pragma vorn zwrite maybe\n", "#pragma vorn ztest\n",
                          "#pragma vorn cull Sideways\n", "#pragma vorn queue 3000\n", "#pragma vorn passes 0\n",
                          "#pragma vorn passes 2x\n"}) {
    try {
      ShaderProgram("Broken.glsl", std::string("// header\n") + bad + kBody);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const GlError& e) {
      EXPECT_NE(std::string(e.what()).find("Broken.glsl line 2"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ShaderProgramTest, CompileErrorCarriesTheDriverLog) {
  try {
    ShaderProgram("Bad.glsl", "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = undefinedThing; }\n#endif\n"
                              "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n");
    FAIL() << "compiled";
  } catch (const GlError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Bad.glsl (fragment stage)"), std::string::npos) << message;
    EXPECT_NE(message.find("undefinedThing"), std::string::npos) << message;
  }
}

TEST_F(ShaderProgramTest, MaterialValuesOverrideTheStateWithinRange) {
  const ShaderProgram program("test", std::string("#pragma vorn blend SrcAlpha OneMinusSrcAlpha\n") + kBody);
  MapSource material;
  material.floats = {{"_SrcBlend", 1}, {"_DstBlend", 1}, {"_Cull", 0}, {"_ZWrite", 0}, {"_ZTest", 8}};
  EXPECT_EQ(program.StateFor(material), (RenderState{1, 1, 0, false, 8}));
  material.floats = {{"_SrcBlend", 11}, {"_Cull", -1}, {"_ZTest", 9}};
  EXPECT_EQ(program.StateFor(material), program.defaultState());
}

// Draws a full-screen triangle with `program` and returns the centre pixel.
Rgba DrawCentre(const ShaderProgram& program, const PropertySource& material) {
  RenderTarget target(8, 8);
  target.Bind();
  // Clearing obeys the write masks an earlier draw may have left off.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  VertexArray vao = MakeVertexArray();
  glBindVertexArray(vao.get());
  program.Use(material, 0);
  ApplyRenderState(program.StateFor(material));
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  std::vector<std::uint8_t> pixels;
  target.ReadTopDown(pixels);
  return PixelAt(pixels, 8, 4, 4);
}

constexpr const char* kPropertyShader = R"(
#pragma vorn cull Off
uniform vec4 _Color = vec4(0.2, 0.4, 0.6, 1.0);
uniform float _Gain = 1.0;
uniform vec2 _Offset = vec2(0.0, 0.25);
uniform int _Channel = 0;
#ifdef VERTEX
void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = _Color * _Gain + vec4(_Offset, 0.0, 0.0); if (_Channel == 1) c = vec4(c.g, 0.0, 0.0, 1.0); }
#endif
)";

// A program is shared by many materials: what one material set must not leak into the next.
TEST_F(ShaderProgramTest, UnsetPropertiesFallBackToTheFileDefaults) {
  const ShaderProgram program("props", kPropertyShader);
  MapSource set;
  set.vectors["_Color"] = {1, 0.5f, 0, 1};
  set.floats["_Gain"] = 0.5f;
  set.floats["_Channel"] = 1;
  set.vectors["_Offset"] = {0.25f, 0.25f, 9, 9};  // a vec2 takes the first two components
  EXPECT_TRUE(Near(DrawCentre(program, set), {128, 0, 0, 255}));
  EXPECT_TRUE(Near(DrawCentre(program, MapSource{}), {51, 166, 153, 255}));
}

// The engine's built-in shaders and the ones the scenes assign all have a source.
TEST_F(ShaderProgramTest, EveryShaderTheScenesUseHasASource) {
  vorn::Console console;
  const vorn::Resources resources({VANTREL_ASSETS_DIR});
  ShaderLibrary library(resources, console);
  using namespace vorn::BuiltinShaders;
  for (std::string_view name : {InternalColored, UnlitColor, UnlitTexture, SpritesDefault, Standard, Text,
                                std::string_view("Skybox/Panoramic"), std::string_view("Vantrel/Screen"),
                                std::string_view("Vantrel/Graph"), std::string_view("Vantrel/Breathing"),
                                std::string_view("PicoChromaKey")})
    EXPECT_TRUE(library.Has(name)) << name;
}

TEST_F(ShaderProgramTest, LibraryReportsAMissingShaderOnceAndDrawsItMagenta) {
  vorn::Console console;
  vorn::CapturingSink sink;
  console.AddSink(&sink);
  const vorn::Resources resources({VANTREL_ASSETS_DIR});
  ShaderLibrary library(resources, console);
  EXPECT_TRUE(library.Has("Unlit/Color"));
  EXPECT_FALSE(library.Has("Nowhere/Shader"));
  const ShaderProgram& missing = library.Get("Nowhere/Shader");
  EXPECT_EQ(&missing, &library.Get("Nowhere/Shader"));
  const auto warnings = sink.Messages(vorn::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Nowhere/Shader"), std::string::npos);
  console.RemoveSink(&sink);
}

}  // namespace
}  // namespace desktop::gl
