#pragma once
// Copies one texture into another of a different size on the GPU. Each destination pixel is
// the average of the source area it covers: the source's mipmaps are built and sampled at the
// level matching the reduction, so an 8 x 8 copy of a 4096 x 2048 frame is a true mean of each
// cell, not a few sampled texels. A source of YUV planes is converted to RGB as it is read
// (after averaging, which the conversion, being linear, does not mind); at the same size that
// is the planes' conversion to RGBA.
#include "desktop/gl/gl.hpp"
#include "desktop/gl/shader_program.hpp"

namespace desktop::gl {

class ScaledCopy {
 public:
  ScaledCopy();
  ~ScaledCopy();
  ScaledCopy(const ScaledCopy&) = delete;
  ScaledCopy& operator=(const ScaledCopy&) = delete;

  // A reduced `source` gets mipmaps as a side effect. Leaves the framebuffer binding, the
  // viewport, the scissor test and the colour mask as it found them, so it can run while a
  // frame is being drawn.
  void Copy(const PictureBinding& source, int sourceWidth, int sourceHeight, GLuint destination, int width, int height);

 private:
  ShaderProgram program_;
  GLint lod_ = -1;
  VertexArray vertexArray_;
  Framebuffer framebuffer_;
  GLuint mipmapSampler_ = 0;  // for reductions
  GLuint flatSampler_ = 0;    // for copies at the same size or larger, which need no mipmaps
};

}  // namespace desktop::gl
