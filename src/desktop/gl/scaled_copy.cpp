#include "desktop/gl/scaled_copy.hpp"

#include <algorithm>
#include <cmath>

namespace desktop::gl {
namespace {

constexpr const char* kSource = R"(
uniform sampler2D source;
uniform float lod;
#ifdef VERTEX
out vec2 uv;
void main() {
  vec2 clip = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  uv = clip * 0.5 + 0.5;
  gl_Position = vec4(clip, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 color;
void main() { color = textureLod(source, uv, lod); }
#endif
)";

class NoProperties final : public PropertySource {
 public:
  std::optional<float> Float(std::string_view) const override { return std::nullopt; }
  std::optional<glm::vec4> Vector(std::string_view) const override { return std::nullopt; }
  GLuint Texture(std::string_view) const override { return 0; }
};

}  // namespace

ScaledCopy::ScaledCopy()
    : program_("(scaled copy)", kSource), vertexArray_(MakeVertexArray()), framebuffer_(MakeFramebuffer()) {
  lod_ = glGetUniformLocation(program_.program(), "lod");
  glGenSamplers(1, &sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

ScaledCopy::~ScaledCopy() { glDeleteSamplers(1, &sampler_); }

void ScaledCopy::Copy(GLuint source, int sourceWidth, int sourceHeight, GLuint destination, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, source);
  glGenerateMipmap(GL_TEXTURE_2D);
  // The level whose texels are as large as a destination pixel.
  const float reduction = std::max(static_cast<float>(sourceWidth) / static_cast<float>(width),
                                   static_cast<float>(sourceHeight) / static_cast<float>(height));
  const float lod = std::max(0.0f, std::log2(reduction));

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destination, 0);
  glViewport(0, 0, width, height);
  ApplyRenderState(RenderState{1, 0, 0, false, 8});
  // The program's one sampler has no material texture, so the stand-in `source` is bound.
  program_.Use(NoProperties{}, source);
  glUniform1f(lod_, lod);
  glBindSampler(0, sampler_);
  glBindVertexArray(vertexArray_.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindSampler(0, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace desktop::gl
