#pragma once
// One GLSL shader file = one program. A file holds both stages, selected by VERTEX and
// FRAGMENT; a common prelude (version, engine uniforms, vertex inputs) is put in front of it:
//
//   uniform mat4 vorn_ObjectToWorld, vorn_MatrixVP;   object and view-projection transforms
//   uniform mat3 vorn_NormalToWorld;                  object normals -> world normals
//   uniform mat4 vorn_ClipToWorldDirection;           clip position -> world view direction (sky)
//   uniform vec3 vorn_WorldSpaceCameraPos;
//   uniform int  vorn_EyeIndex;                       0 left, 1 right
//   uniform int  vorn_Pass;                           which pass of the draw (see passes below)
//   vec2 vorn_ImageUV(vec2 uv);                       mesh uv (0, 0 bottom left) -> texture uv
//   in vec3 vorn_Position, vorn_Normal; in vec2 vorn_UV; in vec4 vorn_Color;   (vertex stage)
//
// Every other uniform is a material property of the same name ("_Color", "_MainTex",
// "_Layout"): float, int, vec2..vec4 (from the material's colour or vector) or sampler2D. Its
// initialiser in the file is its value when a material does not set it.
// Fixed-function state defaults come from pragmas in the file, and a material's "_SrcBlend",
// "_DstBlend", "_Cull", "_ZWrite" and "_ZTest" values override them:
//
//   #pragma vorn blend SrcAlpha OneMinusSrcAlpha   (or: blend off)
//   #pragma vorn zwrite off        #pragma vorn ztest Always        #pragma vorn cull off
//
// A shader may draw each mesh more than once, each time with the same state and the next
// vorn_Pass from 0 (text: its whole halo first, then the glyphs over it):
//
//   #pragma vorn passes 2
//
// A sampler that may hold a movie picture, which can come as YUV planes (a texture shown with
// TextureDevice::ShowPlanes), is declared a picture after its own declaration:
//
//   uniform sampler2D _MainTex;
//   #pragma vorn picture _MainTex
//
// and sampled through the functions that pragma declares, which give RGBA either way:
//
//   vec4 vorn_Sample_MainTex(vec2 uv);              as texture(_MainTex, uv)
//   vec4 vorn_SampleLod_MainTex(vec2 uv, float lod) as textureLod(_MainTex, uv, lod)
//
// (the name after "vorn_Sample" is the sampler's, whatever it is). textureSize(_MainTex, 0)
// is the picture's size either way.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "desktop/gl/gl.hpp"

namespace desktop::gl {

// Fixed-function state of a draw, in the engine's enumeration values (blend factors: 0 zero,
// 1 one, ..., 5 source alpha, 10 one minus source alpha; cull: 0 off, 1 front, 2 back;
// depth test: 4 less-or-equal, 8 always, ...).
// Blending is on unless the factors are (one, zero).
struct RenderState {
  int srcBlend = 1;
  int dstBlend = 0;
  int cull = 2;
  bool zWrite = true;
  int zTest = 4;
  friend bool operator==(const RenderState&, const RenderState&) = default;
};

// Sets `state` on the current context.
void ApplyRenderState(const RenderState& state);

// What a picture sampler reads: an RGBA texture, or YUV planes and how they become RGB.
struct PictureBinding {
  GLuint texture = 0;                  // the RGBA texture, or the luma plane
  std::array<GLuint, 2> chroma{0, 0};  // Cb and Cr, or the interleaved CbCr plane alone
  int planes = 1;                      // 1: RGBA; 2 or 3: planes
  std::array<std::array<float, 4>, 3> toRgb{};  // rows R, G, B of (Y, Cb, Cr, 1)
};

// The values a material gives a program; absent ones fall back to the file's defaults.
class PropertySource {
 public:
  virtual ~PropertySource() = default;
  virtual std::optional<float> Float(std::string_view name) const = 0;
  virtual std::optional<glm::vec4> Vector(std::string_view name) const = 0;
  // The texture bound for a sampler property, 0 for none.
  virtual GLuint Texture(std::string_view name) const = 0;
  // What a picture sampler reads; an RGBA texture unless the source knows better.
  virtual PictureBinding Picture(std::string_view name) const { return {Texture(name)}; }
};

class ShaderProgram {
 public:
  // Throws GlError with the compiler's or linker's log, naming `origin` (the file).
  ShaderProgram(std::string_view origin, std::string_view source);

  GLuint program() const { return program_.get(); }
  const RenderState& defaultState() const { return defaultState_; }
  // How many times a mesh is drawn with this program (1 unless the file says otherwise).
  int passes() const { return passes_; }
  // The file's state with the material's overrides; values outside their enumeration are ignored.
  RenderState StateFor(const PropertySource& material) const;

  // Binds the program and uploads every material property; `white` stands in for textures the
  // material does not have.
  void Use(const PropertySource& material, GLuint white) const;
  // Engine uniforms (no effect when the program does not use them).
  void SetObjectToWorld(const glm::mat4& m) const;
  void SetViewProjection(const glm::mat4& m) const;
  void SetClipToWorldDirection(const glm::mat4& m) const;
  void SetCameraPosition(const glm::vec3& p) const;
  void SetEyeIndex(int eye) const;
  void SetPass(int pass) const;

 private:
  enum class Kind { Float, Int, Vector, Sampler, Picture };
  struct Property {
    std::string name;
    Kind kind;
    GLint location;
    glm::vec4 defaultValue{0};
    int components = 4;  // of a vector
    int textureUnit = 0;
    // A picture's companions: chroma units, plane count and conversion locations.
    std::array<int, 2> chromaUnits{0, 0};
    GLint planesLocation = -1;
    GLint toRgbLocation = -1;
  };

  // Reads the render state pragmas and returns the source with each picture pragma replaced
  // by its declarations (on the same line, so the compiler's line numbers stay the file's).
  std::string ParsePragmas(std::string_view origin, std::string_view source);
  void CollectProperties();
  void BindPicture(const Property& p, const PictureBinding& picture, GLuint white) const;

  Program program_;
  RenderState defaultState_;
  int passes_ = 1;
  std::vector<Property> properties_;
  std::vector<std::string> pictures_;  // sampler names declared pictures
  GLint objectToWorld_ = -1, normalToWorld_ = -1, viewProjection_ = -1, clipToWorldDirection_ = -1, cameraPosition_ = -1, eyeIndex_ = -1, pass_ = -1;
};

}  // namespace desktop::gl
