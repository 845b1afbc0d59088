#include "desktop/gl/shader_program.hpp"

#include <algorithm>
#include <array>
#include <cctype>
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
uniform int vorn_Pass;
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

// 1 to 4 passes: more would be a typo, not a shader.
std::optional<int> PassCount(std::string_view word) {
  int count = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
  if (error != std::errc() || end != word.data() + word.size() || count < 1 || count > 4) return std::nullopt;
  return count;
}

bool IsIdentifier(std::string_view word) {
  if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  for (const char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// "_MainTex" -> "_MainTex", "source" -> "_source": what follows vorn_Sample and the companions.
std::string PictureSuffix(std::string_view sampler) {
  return sampler.starts_with('_') ? std::string(sampler) : "_" + std::string(sampler);
}

// A picture sampler's companions and sampling functions, on one line. Planes are sampled each
// with its own coordinates' filtering; an explicit level is one lower for the half-size chroma.
std::string PictureDeclarations(std::string_view sampler) {
  const std::string n(sampler), x = PictureSuffix(sampler);
  return fmt::format(
      "uniform sampler2D vorn_Chroma0{x}; uniform sampler2D vorn_Chroma1{x}; uniform int vorn_Planes{x}; "
      "uniform mat4 vorn_ToRgb{x}; "
      "vec4 vorn_Rgb{x}(float y, vec4 c0, vec4 c1) {{ vec2 c = vorn_Planes{x} == 2 ? c0.rg : vec2(c0.r, c1.r); "
      "return vec4(clamp((vorn_ToRgb{x} * vec4(y, c, 1.0)).rgb, 0.0, 1.0), 1.0); }} "
      "vec4 vorn_Sample{x}(vec2 uv) {{ if (vorn_Planes{x} < 2) return texture({n}, uv); "
      "return vorn_Rgb{x}(texture({n}, uv).r, texture(vorn_Chroma0{x}, uv), texture(vorn_Chroma1{x}, uv)); }} "
      "vec4 vorn_SampleLod{x}(vec2 uv, float lod) {{ if (vorn_Planes{x} < 2) return textureLod({n}, uv, lod); "
      "float c = max(lod - 1.0, 0.0); return vorn_Rgb{x}(textureLod({n}, uv, lod).r, "
      "textureLod(vorn_Chroma0{x}, uv, c), textureLod(vorn_Chroma1{x}, uv, c)); }}",
      fmt::arg("n", n), fmt::arg("x", x));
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
  const std::string processed = ParsePragmas(origin, source);
  ShaderObject vertex = Compile(origin, GL_VERTEX_SHADER, processed);
  ShaderObject fragment = Compile(origin, GL_FRAGMENT_SHADER, processed);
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

std::string ShaderProgram::ParsePragmas(std::string_view origin, std::string_view source) {
  std::string processed;
  processed.reserve(source.size());
  int lineNumber = 0;
  size_t start = 0;
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    ++lineNumber;
    const std::string_view line = source.substr(start, end - start);
    const auto words = Words(line);
    start = end + 1;
    const bool last = start > source.size();
    if (words.size() < 2 || words[0] != "#pragma" || words[1] != "vorn") {
      processed.append(line);
      if (!last) processed.push_back('\n');
      continue;
    }
    auto fail = [&] {
      return GlError(fmt::format("shader {} line {}: unknown render state pragma", origin, lineNumber));
    };
    if (words.size() < 4) throw fail();
    const std::string_view key = words[2];
    // The pragma's line holds what it declares; render state pragmas leave an empty line.
    if (key == "picture" && words.size() == 4 && IsIdentifier(words[3])) {
      pictures_.emplace_back(words[3]);
      processed.append(PictureDeclarations(words[3]));
    } else if (key == "blend" && words.size() == 4 && words[3] == "off") {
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
    } else if (key == "passes" && words.size() == 4 && PassCount(words[3])) {
      passes_ = *PassCount(words[3]);
    } else {
      throw fail();
    }
    if (!last) processed.push_back('\n');
  }
  return processed;
}

void ShaderProgram::CollectProperties() {
  const GLuint program = program_.get();
  objectToWorld_ = glGetUniformLocation(program, "vorn_ObjectToWorld");
  normalToWorld_ = glGetUniformLocation(program, "vorn_NormalToWorld");
  viewProjection_ = glGetUniformLocation(program, "vorn_MatrixVP");
  clipToWorldDirection_ = glGetUniformLocation(program, "vorn_ClipToWorldDirection");
  cameraPosition_ = glGetUniformLocation(program, "vorn_WorldSpaceCameraPos");
  eyeIndex_ = glGetUniformLocation(program, "vorn_EyeIndex");
  pass_ = glGetUniformLocation(program, "vorn_Pass");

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
        if (std::find(pictures_.begin(), pictures_.end(), property.name) != pictures_.end()) {
          property.kind = Kind::Picture;
          const std::string x = PictureSuffix(property.name);
          for (int i = 0; i < 2; ++i) {
            property.chromaUnits[static_cast<size_t>(i)] = nextUnit++;
            glUniform1i(glGetUniformLocation(program, fmt::format("vorn_Chroma{}{}", i, x).c_str()),
                        property.chromaUnits[static_cast<size_t>(i)]);
          }
          property.planesLocation = glGetUniformLocation(program, ("vorn_Planes" + x).c_str());
          property.toRgbLocation = glGetUniformLocation(program, ("vorn_ToRgb" + x).c_str());
        }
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
      case Kind::Picture:
        BindPicture(p, material.Picture(p.name), white);
        break;
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

void ShaderProgram::BindPicture(const Property& p, const PictureBinding& picture, GLuint white) const {
  const bool planar = picture.planes > 1 && picture.texture;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p.textureUnit));
  glBindTexture(GL_TEXTURE_2D, picture.texture ? picture.texture : white);
  for (size_t i = 0; i < 2; ++i) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p.chromaUnits[i]));
    glBindTexture(GL_TEXTURE_2D, planar && picture.chroma[i] ? picture.chroma[i] : white);
  }
  glUniform1i(p.planesLocation, planar ? picture.planes : 1);
  if (!planar) return;
  float rows[16] = {};
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 4; ++c) rows[4 * r + c] = picture.toRgb[r][c];
  rows[15] = 1;
  glUniformMatrix4fv(p.toRgbLocation, 1, GL_TRUE, rows);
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
void ShaderProgram::SetPass(int pass) const {
  if (pass_ >= 0) glUniform1i(pass_, pass);
}

}  // namespace desktop::gl
