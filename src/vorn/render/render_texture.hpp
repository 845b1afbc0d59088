#pragma once
// A texture the engine draws or decodes into. It has no storage until Create succeeds, and
// gives it up on Release (it can be created again).
#include "vorn/render/texture.hpp"

namespace vorn {

class RenderTexture final : public Texture {
 public:
  // Largest side Create accepts; a device may allow less (Graphics::maxTextureSize).
  static constexpr int kMaximumSize = 16384;

  RenderTexture(int width, int height, int depthBits = 0, std::string name = {});

  int depth() const { return depthBits_; }
  // Colour values are stored linear rather than sRGB-encoded.
  bool linear() const { return linear_; }
  void SetLinear(bool linear) { linear_ = linear; }

  // False when the size is not in 1..kMaximumSize or the storage cannot be had.
  bool Create();
  bool IsCreated() const { return created_; }
  void Release();

 private:
  int depthBits_;
  bool linear_ = false;
  bool created_ = false;
};

}  // namespace vorn
