#include "vorn/render/render_texture.hpp"

#include <new>

namespace vorn {

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string name)
    : Texture(std::move(name), width, height), depthBits_(depthBits) {}

bool RenderTexture::Create() {
  if (created_) return true;
  if (width() < 1 || height() < 1 || width() > kMaximumSize || height() > kMaximumSize) return false;
  try {
    Allocate();
  } catch (const std::bad_alloc&) {
    return false;
  }
  created_ = true;
  MarkPixelsChanged();
  return true;
}

void RenderTexture::Release() {
  if (!created_) return;
  Free();
  created_ = false;
  MarkPixelsChanged();
}

}  // namespace vorn
