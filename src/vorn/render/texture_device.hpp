#pragma once
// What the engine asks of the graphics device for textures: a scaled copy and an asynchronous
// read-back. The CPU device (cpu_texture_device.hpp) serves when no renderer provides one;
// a GPU renderer implements this and offers it through the engine's services.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "vorn/render/picture_planes.hpp"
#include "vorn/render/plane_buffer.hpp"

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
  // Hands the pixel storage back to the device once the result has been delivered, so that
  // the next read-back reuses it.
  std::vector<std::uint8_t> ReleasePixels() { return std::move(pixels_); }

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

  // YUV pictures as planes. A device that converts them itself where it samples them lends the
  // memory a decoder writes them into; the others (the CPU device) take none, and their
  // textures get RGBA pixels. All on the main thread.
  virtual bool TakesPlanes(const PicturePlanes&) const { return false; }
  // A buffer of at least `bytes`, or null.
  virtual std::shared_ptr<PlaneBuffer> LendPlaneBuffer(std::size_t) { return nullptr; }
  // Makes the planes written into `buffer` the content of `target` (of the planes' size) and
  // puts a fresh lent buffer (or null) in its place. The texture's CPU pixels are stale from
  // then on; copies and read-backs through the device see the picture. False, and nothing
  // changes, for a buffer this device did not lend or took back.
  virtual bool ShowPlanes(RenderTexture&, const PicturePlanes&, std::shared_ptr<PlaneBuffer>&) { return false; }
  // A lent buffer no longer wanted; a decoder may still be writing into it.
  virtual void ReturnPlaneBuffer(const std::shared_ptr<PlaneBuffer>&) {}
};

}  // namespace vorn
