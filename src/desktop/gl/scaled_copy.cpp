#include "desktop/gl/scaled_copy.hpp"

#include <algorithm>
#include <cmath>

namespace desktop::gl {
namespace {

constexpr const char* kSource = R"(
uniform sampler2D source;
#pragma vorn picture source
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
void main() { color = vorn_SampleLod_source(uv, lod); }
#endif
)";

// The copy's one picture; it has no other properties.
class CopySource final : public PropertySource {
 public:
  explicit CopySource(const PictureBinding& picture) : picture_(picture) {}
  std::optional<float> Float(std::string_view) const override { return std::nullopt; }
  std::optional<glm::vec4> Vector(std::string_view) const override { return std::nullopt; }
  GLuint Texture(std::string_view) const override { return picture_.texture; }
  PictureBinding Picture(std::string_view) const override { return picture_; }

 private:
  const PictureBinding& picture_;
};

GLuint MakeSampler(GLint minFilter) {
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return sampler;
}

// The program's units: the picture's own, then its two chroma planes.
constexpr GLuint kUnits = 3;

}  // namespace

ScaledCopy::ScaledCopy()
    : program_("(scaled copy)", kSource),
      vertexArray_(MakeVertexArray()),
      framebuffer_(MakeFramebuffer()),
      mipmapSampler_(MakeSampler(GL_LINEAR_MIPMAP_LINEAR)),
      flatSampler_(MakeSampler(GL_LINEAR)) {
  lod_ = glGetUniformLocation(program_.program(), "lod");
}

ScaledCopy::~ScaledCopy() {
  glDeleteSamplers(1, &mipmapSampler_);
  glDeleteSamplers(1, &flatSampler_);
}

void ScaledCopy::Copy(const PictureBinding& source, int sourceWidth, int sourceHeight, GLuint destination, int width,
                      int height) {
  // The level whose texels are as large as a destination pixel.
  const float reduction = std::max(static_cast<float>(sourceWidth) / static_cast<float>(width),
                                   static_cast<float>(sourceHeight) / static_cast<float>(height));
  const float lod = std::max(0.0f, std::log2(reduction));
  const bool reduced = lod > 0;
  if (reduced) {
    glBindTexture(GL_TEXTURE_2D, source.texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    for (int i = 0; i < source.planes - 1; ++i) {
      glBindTexture(GL_TEXTURE_2D, source.chroma[static_cast<size_t>(i)]);
      glGenerateMipmap(GL_TEXTURE_2D);
    }
  }

  GLint framebuffer = 0, viewport[4] = {};
  GLboolean mask[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.get());
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destination, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  ApplyRenderState(RenderState{1, 0, 0, false, 8});
  program_.Use(CopySource(source), 0);
  glUniform1f(lod_, lod);
  for (GLuint unit = 0; unit < kUnits; ++unit) glBindSampler(unit, reduced ? mipmapSampler_ : flatSampler_);
  glBindVertexArray(vertexArray_.get());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  for (GLuint unit = 0; unit < kUnits; ++unit) glBindSampler(unit, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);

  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace desktop::gl
