#pragma once
// An offscreen colour + depth framebuffer: what every frame is drawn into, headless or not.
// Multisampled, it draws into sample buffers and keeps a single-sample copy that Resolve()
// fills; everything that reads the picture (screenshots, the window, read-backs) reads that
// copy, so thin lines and small text keep their shape without a wider picture.
#include <cstdint>
#include <vector>

#include "desktop/gl/gl.hpp"

namespace desktop::gl {

class RenderTarget {
 public:
  // RGBA8 colour with a 24-bit depth buffer (and stencil), `samples` per pixel (1: none; more
  // than the driver offers: its most). Throws GlError when the driver refuses the size.
  RenderTarget(int width, int height, int samples = 1);

  int width() const { return width_; }
  int height() const { return height_; }
  // Samples per pixel of what is drawn (1 without multisampling).
  int samples() const { return samples_; }
  // The single-sample picture, complete after Resolve().
  GLuint framebuffer() const { return framebuffer_.get(); }

  // Makes the target the one drawn into, over its whole size.
  void Bind() const;
  // Brings what was drawn in the columns [0, columns) into the single-sample picture (all of it
  // when negative); nothing to do without multisampling.
  void Resolve(int columns = -1) const;
  // Synchronous reads of the resolved picture as RGBA8 (for pictures, not per frame): in
  // OpenGL's row order, bottom row first, or turned top row first.
  void ReadBottomUp(std::vector<std::uint8_t>& rgba) const;
  void ReadTopDown(std::vector<std::uint8_t>& rgba) const;

 private:
  int width_;
  int height_;
  int samples_ = 1;
  Texture color_;
  Renderbuffer depth_;
  Framebuffer framebuffer_;
  // With multisampling: the buffers drawn into.
  Renderbuffer multisampledColor_;
  Renderbuffer multisampledDepth_;
  Framebuffer multisampledFramebuffer_;
};

}  // namespace desktop::gl
