#include "desktop/gl/shader_program.hpp"

#include <array>
#include <charconv>
#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

namespace desktop::gl {
namespace {

constexpr std::string_view kPrelude = R"(
uniform mat4 vorn_ObjectToWorld;
uniform mat3 vorn_NormalToWorld;
uniform mat4 vorn_MatrixVP;
uniform mat4 vorn_ClipToWorldDirection;
uniform vec3 vorn_WorldSpaceCameraPos;
uniform int vorn_EyeIndex;
// Texture coordinates as meshes carry them (0, 0 at the bottom left of the picture) to where
// that point of the picture is stored: textures are uploaded top row first.
vec2 vorn_ImageUV(vec2 uv) { return vec2(uv.x, 1.0 - uv.y); }
#ifdef VERTEX
layout(location = 0) in vec3 vorn_Position;
layout(location = 1) in vec3 vorn_Normal;
layout(location = 2) in vec2 vorn_UV;
layout(location = 3) in vec4 vorn_Color;
#endif
#line 1
)";

constexpr std::array<std::string_view, 11> kBlendFactors = {
    "Zero", "One", "DstColor", "SrcColor", "OneMinusDstColor", "SrcAlpha",
    "OneMinusSrcColor", "DstAlpha", "OneMinusDstAlpha", "SrcAlphaSaturate", "OneMinusSrcAlpha"};
constexpr std::array<std::string_view, 9> kCompareFunctions = {
    "Disabled", "Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"};
constexpr std::array<std::string_view, 3> kCullModes = {"Off", "Front", "Back"};

constexpr std::array<GLenum, 11> kGlBlendFactors = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
constexpr std::array<GLenum, 9> kGlCompareFunctions = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

template <size_t N>
std::optional<int> IndexOf(const std::array<std::string_view, N>& names, std::string_view word) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == word) return static_cast<int>(i);
  return std::nullopt;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

ShaderObject Compile(std::string_view origin, GLenum stage, std::string_view source) {
  const std::string header =
      fmt::format("#version 330 core\n#define {}\n{}", stage == GL_VERTEX_SHADER ? "VERTEX" : "FRAGMENT", kPrelude);
  const char* parts[] = {header.data(), source.data()};
  const GLint lengths[] = {static_cast<GLint>(header.size()), static_cast<GLint>(source.size())};
  ShaderObject shader(glCreateShader(stage));
  glShaderSource(shader.get(), 2, parts, lengths);
  glCompileShader(shader.get());
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok);
  if (!ok)
    throw GlError(fmt::format("shader {} ({} stage): {}", origin, stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                              InfoLog(shader.get(), false)));
  return shader;
}

}  // namespace

void ApplyRenderState(const RenderState& state) {
  if (state.srcBlend == 1 && state.dstBlend == 0) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(kGlBlendFactors[static_cast<size_t>(state.srcBlend)], kGlBlendFactors[static_cast<size_t>(state.dstBlend)]);
  }
  if (state.cull == 0) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(state.cull == 1 ? GL_FRONT : GL_BACK);
  }
  // "Disabled" and "Always" both pass every fragment; the test stays on so depth writes still
  // happen when asked for (OpenGL writes no depth with the test off).
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(kGlCompareFunctions[static_cast<size_t>(state.zTest)]);
  glDepthMask(state.zWrite ? GL_TRUE : GL_FALSE);
}

ShaderProgram::ShaderProgram(std::string_view origin, std::string_view source) {
  ParsePragmas(origin, source);
  ShaderObject vertex = Compile(origin, GL_VERTEX_SHADER, source);
  ShaderObject fragment = Compile(origin, GL_FRAGMENT_SHADER, source);
  program_ = Program(glCreateProgram());
  glAttachShader(program_.get(), vertex.get());
  glAttachShader(program_.get(), fragment.get());
  glLinkProgram(program_.get());
  GLint ok = GL_FALSE;
  glGetProgramiv(program_.get(), GL_LINK_STATUS, &ok);
  if (!ok) throw GlError(fmt::format("shader {} (link): {}", origin, InfoLog(program_.get(), true)));
  glDetachShader(program_.get(), vertex.get());
  glDetachShader(program_.get(), fragment.get());
  CollectProperties();
}

void ShaderProgram::ParsePragmas(std::string_view origin, std::string_view source) {
  int lineNumber = 0;
  size_t start = 0;
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    ++lineNumber;
    const auto words = Words(source.substr(start, end - start));
    start = end + 1;
    if (words.size() < 2 || words[0] != "#pragma" || words[1] != "vorn") continue;
    auto fail = [&] {
      return GlError(fmt::format("shader {} line {}: unknown render state pragma", origin, lineNumber));
    };
    if (words.size() < 4) throw fail();
    const std::string_view key = words[2];
    if (key == "blend" && words.size() == 4 && words[3] == "off") {
      defaultState_.srcBlend = 1;
      defaultState_.dstBlend = 0;
    } else if (key == "blend" && words.size() == 5 && IndexOf(kBlendFactors, words[3]) &&
               IndexOf(kBlendFactors, words[4])) {
      defaultState_.srcBlend = *IndexOf(kBlendFactors, words[3]);
      defaultState_.dstBlend = *IndexOf(kBlendFactors, words[4]);
    } else if (key == "zwrite" && words.size() == 4 && (words[3] == "on" || words[3] == "off")) {
      defaultState_.zWrite = words[3] == "on";
    } else if (key == "ztest" && words.size() == 4 && IndexOf(kCompareFunctions, words[3])) {
      defaultState_.zTest = *IndexOf(kCompareFunctions, words[3]);
    } else if (key == "cull" && words.size() == 4 && IndexOf(kCullModes, words[3])) {
      defaultState_.cull = *IndexOf(kCullModes, words[3]);
    } else {
      throw fail();
    }
  }
}

void ShaderProgram::CollectProperties() {
  const GLuint program = program_.get();
  objectToWorld_ = glGetUniformLocation(program, "vorn_ObjectToWorld");
  normalToWorld_ = glGetUniformLocation(program, "vorn_NormalToWorld");
  viewProjection_ = glGetUniformLocation(program, "vorn_MatrixVP");
  clipToWorldDirection_ = glGetUniformLocation(program, "vorn_ClipToWorldDirection");
  cameraPosition_ = glGetUniformLocation(program, "vorn_WorldSpaceCameraPos");
  eyeIndex_ = glGetUniformLocation(program, "vorn_EyeIndex");

  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glUseProgram(program);
  int nextUnit = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[128];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
    const std::string_view uniformName(name, static_cast<size_t>(length));
    if (uniformName.starts_with("vorn_")) continue;
    Property property{std::string(uniformName), Kind::Float, glGetUniformLocation(program, name)};
    switch (type) {
      case GL_FLOAT:
        glGetUniformfv(program, property.location, &property.defaultValue.x);
        break;
      case GL_INT:
      case GL_BOOL: {
        GLint value = 0;
        glGetUniformiv(program, property.location, &value);
        property.kind = Kind::Int;
        property.defaultValue.x = static_cast<float>(value);
        break;
      }
      case GL_FLOAT_VEC2:
      case GL_FLOAT_VEC3:
      case GL_FLOAT_VEC4:
        property.kind = Kind::Vector;
        property.components = type == GL_FLOAT_VEC2 ? 2 : type == GL_FLOAT_VEC3 ? 3 : 4;
        glGetUniformfv(program, property.location, glm::value_ptr(property.defaultValue));
        break;
      case GL_SAMPLER_2D:
        property.kind = Kind::Sampler;
        property.textureUnit = nextUnit++;
        glUniform1i(property.location, property.textureUnit);
        break;
      default:
        throw GlError(fmt::format("shader property {}: only float, int, vec2..vec4 and sampler2D properties exist",
                                  property.name));
    }
    properties_.push_back(std::move(property));
  }
  glUseProgram(0);
}

RenderState ShaderProgram::StateFor(const PropertySource& material) const {
  RenderState state = defaultState_;
  auto override = [&material](std::string_view name, int& field, int count) {
    if (auto value = material.Float(name); value && *value >= 0 && *value < static_cast<float>(count))
      field = static_cast<int>(*value);
  };
  override("_SrcBlend", state.srcBlend, static_cast<int>(kBlendFactors.size()));
  override("_DstBlend", state.dstBlend, static_cast<int>(kBlendFactors.size()));
  override("_Cull", state.cull, static_cast<int>(kCullModes.size()));
  override("_ZTest", state.zTest, static_cast<int>(kCompareFunctions.size()));
  if (auto zWrite = material.Float("_ZWrite")) state.zWrite = *zWrite != 0;
  return state;
}

void ShaderProgram::Use(const PropertySource& material, GLuint white) const {
  glUseProgram(program_.get());
  for (const Property& p : properties_) {
    switch (p.kind) {
      case Kind::Float:
        glUniform1f(p.location, material.Float(p.name).value_or(p.defaultValue.x));
        break;
      case Kind::Int:
        // Material integers and floats are interchangeable, as the engine's are.
        glUniform1i(p.location, static_cast<GLint>(material.Float(p.name).value_or(p.defaultValue.x)));
        break;
      case Kind::Vector: {
        const glm::vec4 value = material.Vector(p.name).value_or(p.defaultValue);
        if (p.components == 2)
          glUniform2fv(p.location, 1, glm::value_ptr(value));
        else if (p.components == 3)
          glUniform3fv(p.location, 1, glm::value_ptr(value));
        else
          glUniform4fv(p.location, 1, glm::value_ptr(value));
        break;
      }
      case Kind::Sampler: {
        const GLuint texture = material.Texture(p.name);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p.textureUnit));
        glBindTexture(GL_TEXTURE_2D, texture ? texture : white);
        break;
      }
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void ShaderProgram::SetObjectToWorld(const glm::mat4& m) const {
  if (objectToWorld_ >= 0) glUniformMatrix4fv(objectToWorld_, 1, GL_FALSE, glm::value_ptr(m));
  if (normalToWorld_ >= 0) {
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(m)));
    glUniformMatrix3fv(normalToWorld_, 1, GL_FALSE, glm::value_ptr(normals));
  }
}
void ShaderProgram::SetViewProjection(const glm::mat4& m) const {
  if (viewProjection_ >= 0) glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, glm::value_ptr(m));
}
void ShaderProgram::SetClipToWorldDirection(const glm::mat4& m) const {
  if (clipToWorldDirection_ >= 0) glUniformMatrix4fv(clipToWorldDirection_, 1, GL_FALSE, glm::value_ptr(m));
}
void ShaderProgram::SetCameraPosition(const glm::vec3& p) const {
  if (cameraPosition_ >= 0) glUniform3fv(cameraPosition_, 1, glm::value_ptr(p));
}
void ShaderProgram::SetEyeIndex(int eye) const {
  if (eyeIndex_ >= 0) glUniform1i(eyeIndex_, eye);
}

}  // namespace desktop::gl
