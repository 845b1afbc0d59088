#pragma once
// Copies one texture into another of a different size on the GPU. Each destination pixel is
// the average of the source area it covers: the source's mipmaps are built and sampled at the
// level matching the reduction, so an 8 x 8 copy of a 4096 x 2048 frame is a true mean of each
// cell, not a few sampled texels.
#include "desktop/gl/gl.hpp"
#include "desktop/gl/shader_program.hpp"

namespace desktop::gl {

class ScaledCopy {
 public:
  ScaledCopy();
  ~ScaledCopy();
  ScaledCopy(const ScaledCopy&) = delete;
  ScaledCopy& operator=(const ScaledCopy&) = delete;

  // `source` gets mipmaps as a side effect. Leaves the default framebuffer bound.
  void Copy(GLuint source, int sourceWidth, int sourceHeight, GLuint destination, int width, int height);

 private:
  ShaderProgram program_;
  GLint lod_ = -1;
  VertexArray vertexArray_;
  Framebuffer framebuffer_;
  GLuint sampler_ = 0;
};

}  // namespace desktop::gl
