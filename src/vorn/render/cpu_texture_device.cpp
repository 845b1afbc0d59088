#include "vorn/render/cpu_texture_device.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/core/engine.hpp"
#include "vorn/render/render_texture.hpp"

namespace vorn {

// For each target index along one axis, the source indices it reads and their weights
// (summing to 1): the covered span when shrinking, the two neighbours when growing, the
// nearest one with point filtering.
void CpuTextureDevice::AxisTaps(int sourceSize, int targetSize, FilterMode filter, std::vector<int>& first, std::vector<Tap>& taps) {
  first.clear();
  taps.clear();
  const double scale = static_cast<double>(sourceSize) / targetSize;
  for (int i = 0; i < targetSize; ++i) {
    first.push_back(static_cast<int>(taps.size()));
    if (filter == FilterMode::Point) {
      const int j = std::min(sourceSize - 1, static_cast<int>((i + 0.5) * scale));
      taps.push_back({j, 1.0f});
    } else if (sourceSize >= targetSize) {
      const double lo = i * scale, hi = (i + 1) * scale;
      for (int j = static_cast<int>(lo); j < sourceSize && j < hi; ++j) {
        const double overlap = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
        if (overlap > 0) taps.push_back({j, static_cast<float>(overlap / scale)});
      }
    } else {
      const double c = (i + 0.5) * scale - 0.5;
      const int j = static_cast<int>(std::floor(c));
      const float f = static_cast<float>(c - j);
      taps.push_back({std::clamp(j, 0, sourceSize - 1), 1.0f - f});
      taps.push_back({std::clamp(j + 1, 0, sourceSize - 1), f});
    }
  }
  first.push_back(static_cast<int>(taps.size()));
}

// Without a GPU renderer the device claims what every headset-class GPU takes.
int CpuTextureDevice::maxTextureSize() const { return 4096; }

namespace {

// Eight 16-bit lanes in 16 bytes: GCC and Clang make SSE2 or NEON of them.
using Lanes = std::uint16_t __attribute__((vector_size(16)));

// Adds the channels of `pixels` RGBA pixels at `p` to `sum`. Four pixels at a time as 16
// bytes, whose even and odd bytes are summed in eight 16-bit lanes each, flushed before a
// lane can overflow (256 x 255 < 65536): as fast as the memory delivers the picture, twice as
// fast as a 64-bit word at a time.
void AddPixels(const std::uint8_t* p, size_t pixels, std::uint64_t sum[4]) {
  constexpr size_t kStep = sizeof(Lanes) / Texture::kBytesPerPixel;
  const Lanes lowBytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  size_t i = 0;
  while (i + kStep <= pixels) {
    Lanes even = {}, odd = {};  // lanes: R0 B0 R1 B1 ... and G0 A0 G1 A1 ...
    const size_t end = std::min(pixels / kStep * kStep, i + kStep * 256);
    for (; i < end; i += kStep) {
      Lanes bytes;
      std::memcpy(&bytes, p + Texture::kBytesPerPixel * i, sizeof bytes);
      even += bytes & lowBytes;
      odd += bytes >> 8;
    }
    for (int lane = 0; lane < 8; lane += 2) {
      sum[0] += even[lane];
      sum[2] += even[lane + 1];
      sum[1] += odd[lane];
      sum[3] += odd[lane + 1];
    }
  }
  for (; i < pixels; ++i)
    for (int c = 0; c < 4; ++c) sum[c] += p[4 * i + static_cast<size_t>(c)];
}

}  // namespace

// Shrinking by whole factors (a movie picture to the 8 x 8 luminance grid): each target pixel
// is the exact mean of its block, summed in integers, many times faster than weighing taps
// (30 ms against under 2 ms for a 4096 x 2048 picture here). False for other shapes.
bool CpuTextureDevice::WholeBlocks(const Texture& source, const Texture& target, Blocks& blocks) {
  blocks.width = source.width() / target.width();
  blocks.height = source.height() / target.height();
  blocks.columns = target.width();
  blocks.rows = target.height();
  blocks.sourceRowBytes = static_cast<size_t>(source.width()) * Texture::kBytesPerPixel;
  return source.filterMode() != FilterMode::Point && blocks.width >= 1 && blocks.height >= 1 &&
         blocks.width * target.width() == source.width() && blocks.height * target.height() == source.height();
}

void CpuTextureDevice::SumBlocks(const Blocks& blocks, const std::uint8_t* in, std::uint8_t* out,
                                 std::vector<std::uint64_t>& sums) {
  const size_t blockBytes = static_cast<size_t>(blocks.width) * Texture::kBytesPerPixel;
  const std::uint64_t pixels = static_cast<std::uint64_t>(blocks.width) * static_cast<std::uint64_t>(blocks.height);
  sums.resize(static_cast<size_t>(blocks.columns) * Texture::kBytesPerPixel);
  for (int ty = 0; ty < blocks.rows; ++ty) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = ty * blocks.height; y < (ty + 1) * blocks.height; ++y) {
      const std::uint8_t* row = in + static_cast<size_t>(y) * blocks.sourceRowBytes;
      for (int tx = 0; tx < blocks.columns; ++tx)
        AddPixels(row + static_cast<size_t>(tx) * blockBytes, static_cast<size_t>(blocks.width),
                  sums.data() + static_cast<size_t>(tx) * Texture::kBytesPerPixel);
    }
    for (const std::uint64_t sum : sums) *out++ = static_cast<std::uint8_t>((sum + pixels / 2) / pixels);
  }
}

CpuTextureDevice::CpuTextureDevice(Engine& engine) : engine_(engine) {
  // The lists' room up front, so that the first read-backs (the telemetry's first grid, in a
  // frame of its own) allocate nothing for them.
  pending_.reserve(kSpares);
  sparePixels_.reserve(kSpares);
}

CpuTextureDevice::~CpuTextureDevice() {
  if (!copyThread_.joinable()) return;
  {
    std::unique_lock lock(copyMutex_);
    AwaitCopy(lock);
    stopping_ = true;
  }
  copyChanged_.notify_all();
  copyThread_.join();
}

void CpuTextureDevice::AwaitCopy(std::unique_lock<std::mutex>& lock) {
  copyChanged_.wait(lock, [this] { return !copyRunning_; });
}

void CpuTextureDevice::TakeCopyRead(Pending& pending) {
  pending.ofCopy = false;
  copyReadWanted_ = false;
  if (const Texture* texture = pending.texture.get())
    pending.result = ReadbackResult(texture->width(), texture->height(), std::move(copyRead_));
  copyRead_.clear();
}

void CpuTextureDevice::StartCopy(const Texture& source, RenderTexture& target, const Blocks& blocks) {
  std::unique_lock lock(copyMutex_);
  AwaitCopy(lock);
  // The read of the copy before, not yet delivered, keeps its pixels.
  if (copyReadWanted_)
    for (Pending& pending : pending_)
      if (pending.ofCopy) TakeCopyRead(pending);
  copy_ = {blocks, source.pixels().data(), target.mutablePixels().data(), &source, &target};
  target.MarkPixelsChanged();
  source.HoldForDevice();
  target.HoldForDevice();
  copyQueued_ = copyRunning_ = true;
  // A read-back of the grid is small: its storage kept from the last one, so that nothing allocates.
  if (copyRead_.capacity() == 0 && !sparePixels_.empty()) {
    copyRead_ = std::move(sparePixels_.back());
    sparePixels_.pop_back();
  }
  // Sums a movie picture's blocks beside the frame, as a GPU would.
  if (!copyThread_.joinable()) copyThread_ = std::thread([this] { RunCopies(); });
  lock.unlock();
  copyChanged_.notify_all();
}

void CpuTextureDevice::RunCopies() {
  std::unique_lock lock(copyMutex_);
  for (;;) {
    copyChanged_.wait(lock, [this] { return copyQueued_ || stopping_; });
    if (stopping_) return;
    copyQueued_ = false;
    const Copy copy = copy_;
    lock.unlock();
    SumBlocks(copy.blocks, copy.in, copy.out, copySums_);
    lock.lock();
    if (copyReadWanted_)
      copyRead_.assign(copy.out, copy.out + static_cast<size_t>(copy.blocks.columns) * copy.blocks.rows * Texture::kBytesPerPixel);
    copy.source->ReleaseFromDevice();
    copy.target->ReleaseFromDevice();
    copyRunning_ = false;
    copyChanged_.notify_all();
  }
}

void CpuTextureDevice::Blit(const Texture& source, RenderTexture& target) {
  if (static_cast<const Texture*>(&target) == &source) return;  // would read what it writes
  if (!target.IsCreated() && !target.Create()) return;
  if (source.pixels().empty() || source.width() < 1 || source.height() < 1) return;
  // Pictures from this size on are worth the hand-over to the copy thread.
  constexpr size_t kCopyThreadBytes = size_t{4} << 20;
  if (Blocks blocks; WholeBlocks(source, target, blocks)) {
    if (source.pixels().size() >= kCopyThreadBytes) {
      StartCopy(source, target, blocks);
      return;
    }
    SumBlocks(blocks, source.pixels().data(), target.mutablePixels().data(), blockSums_);
    target.MarkPixelsChanged();
    return;
  }
  auto& firstX = firstX_;
  auto& firstY = firstY_;
  auto& tapsX = tapsX_;
  auto& tapsY = tapsY_;
  AxisTaps(source.width(), target.width(), source.filterMode(), firstX, tapsX);
  AxisTaps(source.height(), target.height(), source.filterMode(), firstY, tapsY);

  const std::uint8_t* in = source.pixels().data();
  std::uint8_t* out = target.mutablePixels().data();
  const size_t inStride = static_cast<size_t>(source.width()) * Texture::kBytesPerPixel;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int ty = firstY[y]; ty < firstY[y + 1]; ++ty) {
        const std::uint8_t* row = in + static_cast<size_t>(tapsY[ty].index) * inStride;
        for (int tx = firstX[x]; tx < firstX[x + 1]; ++tx) {
          const float w = tapsY[ty].weight * tapsX[tx].weight;
          const std::uint8_t* p = row + static_cast<size_t>(tapsX[tx].index) * Texture::kBytesPerPixel;
          for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
        }
      }
      for (int c = 0; c < 4; ++c) *out++ = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  target.MarkPixelsChanged();
}

void CpuTextureDevice::RequestReadback(const Texture& texture, ReadbackCallback done) {
  const std::uint64_t id = nextId_++;
  {
    // The target of a copy still running: the copy thread reads it as soon as it is written.
    std::lock_guard lock(copyMutex_);
    if (copyRunning_ && copy_.target == &texture && !copyReadWanted_) {
      copyReadWanted_ = true;
      pending_.push_back({id, Handle<const Texture>(&texture), ReadbackResult::Failed(), std::move(done), true});
      engine_.Post([this, id] { Complete(id); });
      return;
    }
  }
  ReadbackResult result = ReadbackResult::Failed();
  if (!texture.pixels().empty()) {
    std::vector<std::uint8_t> pixels;
    if (!sparePixels_.empty()) {
      pixels = std::move(sparePixels_.back());
      sparePixels_.pop_back();
    }
    pixels.assign(texture.pixels().begin(), texture.pixels().end());
    result = ReadbackResult(texture.width(), texture.height(), std::move(pixels));
  }
  pending_.push_back({id, Handle<const Texture>(&texture), std::move(result), std::move(done)});
  // The queue runs at the start of the next frame, so completion is never inside this call.
  engine_.Post([this, id] { Complete(id); });
}

void CpuTextureDevice::Complete(std::uint64_t id) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [id](const Pending& p) { return p.id == id; });
  if (it == pending_.end()) return;  // already completed by WaitAllReadbacks
  Pending pending = std::move(*it);
  pending_.erase(it);
  Finish(std::move(pending));
}

void CpuTextureDevice::WaitAllReadbacks() {
  std::vector<Pending> all;
  all.swap(pending_);
  for (auto& p : all) Finish(std::move(p));
}

void CpuTextureDevice::Finish(Pending pending) {
  if (pending.ofCopy) {
    std::unique_lock lock(copyMutex_);
    AwaitCopy(lock);
    TakeCopyRead(pending);
  }
  if (!pending.texture) pending.result = ReadbackResult::Failed();
  if (pending.done) pending.done(pending.result);
  std::vector<std::uint8_t> pixels = pending.result.ReleasePixels();
  if (pixels.capacity() > 0 && pixels.capacity() <= kSpareBytes && sparePixels_.size() < kSpares)
    sparePixels_.push_back(std::move(pixels));
}

}  // namespace vorn
