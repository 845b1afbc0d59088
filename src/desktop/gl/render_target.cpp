#include "desktop/gl/render_target.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace desktop::gl {
namespace {

void Check(int width, int height, const char* what) {
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw GlError(fmt::format("render target {}x{}: {} framebuffer incomplete (0x{:x})", width, height, what, status));
}

Renderbuffer Storage(GLenum format, int samples, int width, int height) {
  Renderbuffer buffer = MakeRenderbuffer();
  glBindRenderbuffer(GL_RENDERBUFFER, buffer.get());
  if (samples > 1)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  return buffer;
}

}  // namespace

RenderTarget::RenderTarget(int width, int height, int samples) : width_(width), height_(height) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width <= 0 || height <= 0 || width > maxSize || height > maxSize)
    throw GlError(fmt::format("render target {}x{}: outside 1..{}", width, height, maxSize));
  color_ = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, color_.get());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  framebuffer_ = MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_.get(), 0);

  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));
  if (samples_ == 1) {
    depth_ = Storage(GL_DEPTH24_STENCIL8, 1, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_.get());
    Check(width, height, "colour");
    return;
  }
  // The resolved picture needs no depth: only the sample buffers are drawn into.
  Check(width, height, "resolve");
  multisampledColor_ = Storage(GL_RGBA8, samples_, width, height);
  multisampledDepth_ = Storage(GL_DEPTH24_STENCIL8, samples_, width, height);
  multisampledFramebuffer_ = MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, multisampledFramebuffer_.get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampledColor_.get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, multisampledDepth_.get());
  Check(width, height, "multisampled");
}

void RenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 1 ? multisampledFramebuffer_.get() : framebuffer_.get());
  glViewport(0, 0, width_, height_);
}

void RenderTarget::Resolve(int columns) const {
  if (samples_ == 1) return;
  const int width = columns < 0 ? width_ : std::min(columns, width_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampledFramebuffer_.get());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.get());
  glBlitFramebuffer(0, 0, width, height_, 0, 0, width, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void RenderTarget::ReadBottomUp(std::vector<std::uint8_t>& rgba) const {
  rgba.resize(static_cast<size_t>(width_) * 4 * static_cast<size_t>(height_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void RenderTarget::ReadTopDown(std::vector<std::uint8_t>& rgba) const {
  ReadBottomUp(rgba);
  const size_t row = static_cast<size_t>(width_) * 4;
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(row * top),
                     rgba.begin() + static_cast<std::ptrdiff_t>(row * (top + 1)),
                     rgba.begin() + static_cast<std::ptrdiff_t>(row * bottom));
}

}  // namespace desktop::gl
