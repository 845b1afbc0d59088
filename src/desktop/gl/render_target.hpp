#pragma once
// An offscreen colour + depth framebuffer: what every frame is drawn into, headless or not.
#include <cstdint>
#include <vector>

#include "desktop/gl/gl.hpp"

namespace desktop::gl {

class RenderTarget {
 public:
  // RGBA8 colour with a 24-bit depth buffer (and stencil). Throws GlError when the driver
  // refuses the size.
  RenderTarget(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  GLuint framebuffer() const { return framebuffer_.get(); }

  void Bind() const;
  // Synchronous read of the whole target as RGBA8, top row first (for pictures, not per frame).
  void ReadTopDown(std::vector<std::uint8_t>& rgba) const;

 private:
  int width_;
  int height_;
  Texture color_;
  Renderbuffer depth_;
  Framebuffer framebuffer_;
};

}  // namespace desktop::gl
