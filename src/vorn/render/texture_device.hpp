#pragma once
// What the engine asks of the graphics device for textures: a scaled copy and an asynchronous
// read-back. The CPU device (cpu_texture_device.hpp) serves when no renderer provides one;
// a GPU renderer implements this and offers it through the engine's services.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vorn {

class RenderTexture;
class Texture;

// The outcome of one read-back, as its completion callback sees it.
class ReadbackResult {
 public:
  ReadbackResult() = default;
  ReadbackResult(int width, int height, std::vector<std::uint8_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)), error_(false) {}
  static ReadbackResult Failed() { return {}; }

  bool done() const { return true; }
  bool hasError() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // RGBA8, rows from the top down; empty on error.
  std::span<const std::uint8_t> GetData() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  bool error_ = true;
};

using ReadbackCallback = std::function<void(const ReadbackResult&)>;

class TextureDevice {
 public:
  virtual ~TextureDevice() = default;

  virtual int maxTextureSize() const = 0;
  virtual bool supportsAsyncReadback() const = 0;
  // Copies `source` into `target`, scaled to the target's size (creating the target if needed);
  // a texture copied into itself stays as it is.
  virtual void Blit(const Texture& source, RenderTexture& target) = 0;
  // Reads `texture`'s pixels as they are now. `done` runs on the main thread in a later frame,
  // never inside this call; it reports an error when the texture has no pixels or is destroyed
  // before the read-back completes.
  virtual void RequestReadback(const Texture& texture, ReadbackCallback done) = 0;
  // Completes every outstanding read-back now, running their callbacks on this (main) thread.
  virtual void WaitAllReadbacks() = 0;
};

}  // namespace vorn
