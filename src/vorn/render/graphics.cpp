#include "vorn/render/graphics.hpp"

#include "vorn/core/engine.hpp"
#include "vorn/render/cpu_texture_device.hpp"

namespace vorn {

TextureDevice& Graphics::Device(Engine& engine) {
  if (auto* device = engine.services().Get<TextureDevice>()) return *device;
  return engine.Extension<CpuTextureDevice>();
}

}  // namespace vorn
