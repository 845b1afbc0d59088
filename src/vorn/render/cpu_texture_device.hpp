#pragma once
// The texture device of a run without a GPU renderer: copies scale on the CPU (box filter when
// shrinking, exact block means for whole factors, bilinear when growing), and read-backs complete through the engine's main-thread
// queue, that is at the start of the next frame.
#include <cstdint>
#include <vector>

#include "vorn/core/object.hpp"
#include "vorn/render/texture.hpp"
#include "vorn/render/texture_device.hpp"

namespace vorn {

class Engine;

class CpuTextureDevice final : public TextureDevice {
 public:
  explicit CpuTextureDevice(Engine& engine) : engine_(engine) {}

  int maxTextureSize() const override;
  bool supportsAsyncReadback() const override { return true; }
  void Blit(const Texture& source, RenderTexture& target) override;
  void RequestReadback(const Texture& texture, ReadbackCallback done) override;
  void WaitAllReadbacks() override;

 private:
  struct Pending {
    std::uint64_t id;
    Handle<const Texture> texture;
    ReadbackResult result;
    ReadbackCallback done;
  };
  // One source pixel read for a target pixel along one axis.
  struct Tap {
    int index;
    float weight;
  };
  static void AxisTaps(int sourceSize, int targetSize, FilterMode filter, std::vector<int>& first,
                       std::vector<Tap>& taps);
  bool BlockMean(const Texture& source, RenderTexture& target);
  void Complete(std::uint64_t id);
  void Finish(Pending pending);

  Engine& engine_;
  std::vector<Pending> pending_;
  std::uint64_t nextId_ = 1;
  // Kept between copies so a repeated copy does not allocate.
  std::vector<int> firstX_, firstY_;
  std::vector<Tap> tapsX_, tapsY_;
  std::vector<std::uint64_t> blockSums_;
  // Pixel storage of delivered read-backs, for the next ones.
  std::vector<std::vector<std::uint8_t>> sparePixels_;
};

}  // namespace vorn
