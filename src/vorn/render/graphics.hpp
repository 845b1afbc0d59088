#pragma once
// Texture operations through the engine's graphics device: the one a renderer provides as a
// TextureDevice service, else the CPU device.
#include "vorn/render/texture_device.hpp"

namespace vorn {

class Engine;

class Graphics {
 public:
  static TextureDevice& Device(Engine& engine);

  static int maxTextureSize(Engine& engine) { return Device(engine).maxTextureSize(); }
  static bool supportsAsyncReadback(Engine& engine) { return Device(engine).supportsAsyncReadback(); }
  static void Blit(Engine& engine, const Texture& source, RenderTexture& target) {
    Device(engine).Blit(source, target);
  }
  static void RequestReadback(Engine& engine, const Texture& texture, ReadbackCallback done) {
    Device(engine).RequestReadback(texture, std::move(done));
  }
  static void WaitAllReadbacks(Engine& engine) { Device(engine).WaitAllReadbacks(); }
};

}  // namespace vorn
