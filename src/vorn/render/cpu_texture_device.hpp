#pragma once
// The texture device of a run without a GPU renderer: copies scale on the CPU (box filter when
// shrinking, exact block means for whole factors, bilinear when growing), and read-backs complete through the engine's main-thread
// queue, that is at the start of the next frame. A whole-factor shrink of a large picture (a
// movie picture to the luminance grid) runs on a copy thread of its own, beside the frame, as it
// would on a GPU; the textures it reads and writes wait for it when touched before it is done.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "vorn/core/object.hpp"
#include "vorn/render/texture.hpp"
#include "vorn/render/texture_device.hpp"

namespace vorn {

class Engine;

class CpuTextureDevice final : public TextureDevice {
 public:
  explicit CpuTextureDevice(Engine& engine);
  ~CpuTextureDevice() override;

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
    bool ofCopy = false;  // the pixels come from the copy thread's read of its target
  };
  // Blocks of `width` x `height` source pixels, `columns` x `rows` of them.
  struct Blocks {
    int width = 0, height = 0, columns = 0, rows = 0;
    size_t sourceRowBytes = 0;
  };
  // A block mean handed to the copy thread: the storage both textures had when it was handed.
  struct Copy {
    Blocks blocks;
    const std::uint8_t* in = nullptr;
    std::uint8_t* out = nullptr;
    const Texture* source = nullptr;
    const Texture* target = nullptr;
  };
  // One source pixel read for a target pixel along one axis.
  struct Tap {
    int index;
    float weight;
  };
  static void AxisTaps(int sourceSize, int targetSize, FilterMode filter, std::vector<int>& first,
                       std::vector<Tap>& taps);
  static bool WholeBlocks(const Texture& source, const Texture& target, Blocks& blocks);
  static void SumBlocks(const Blocks& blocks, const std::uint8_t* in, std::uint8_t* out, std::vector<std::uint64_t>& sums);
  void StartCopy(const Texture& source, RenderTexture& target, const Blocks& blocks);
  void RunCopies();
  void AwaitCopy(std::unique_lock<std::mutex>& lock);
  // Hands the copy thread's read of its target to `pending`; with the lock held, no copy running.
  void TakeCopyRead(Pending& pending);
  void Complete(std::uint64_t id);
  void Finish(Pending pending);

  Engine& engine_;
  std::vector<Pending> pending_;
  std::uint64_t nextId_ = 1;
  // Kept between copies so a repeated copy does not allocate.
  std::vector<int> firstX_, firstY_;
  std::vector<Tap> tapsX_, tapsY_;
  std::vector<std::uint64_t> blockSums_;
  // Small read-backs (a luminance grid) recur every second; a few kept are enough, as few are
  // in flight at once. Large ones (whole pictures) are rare and give their storage up.
  static constexpr size_t kSpareBytes = size_t{1} << 16;
  static constexpr size_t kSpares = 4;
  // Pixel storage of delivered read-backs, for the next ones.
  std::vector<std::vector<std::uint8_t>> sparePixels_;

  // The copy thread takes large block means off the main thread; one copy at a time.
  std::mutex copyMutex_;
  std::condition_variable copyChanged_;
  Copy copy_;
  bool copyQueued_ = false;
  bool copyRunning_ = false;
  bool copyReadWanted_ = false;  // a read-back of the copy's target, taken by the copy thread
  bool stopping_ = false;
  std::vector<std::uint8_t> copyRead_;
  std::vector<std::uint64_t> copySums_;
  std::thread copyThread_;
};

}  // namespace vorn
