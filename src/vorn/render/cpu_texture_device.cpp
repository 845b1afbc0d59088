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

// Adds the channels of `pixels` RGBA pixels at `p` to `sum`. Two pixels at a time as one
// 64-bit word, whose even and odd bytes are summed in four 16-bit lanes each, flushed before
// a lane can overflow (256 x 255 < 65536): several times faster than a byte at a time.
void AddPixels(const std::uint8_t* p, size_t pixels, std::uint64_t sum[4]) {
  constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
  size_t i = 0;
  while (i + 2 <= pixels) {
    std::uint64_t even = 0, odd = 0;  // lanes: R0 B0 R1 B1 and G0 A0 G1 A1
    const size_t end = std::min(pixels & ~size_t{1}, i + 2 * 256);
    for (; i < end; i += 2) {
      std::uint64_t word;
      std::memcpy(&word, p + 4 * i, sizeof word);
      even += word & kLowBytes;
      odd += (word >> 8) & kLowBytes;
    }
    auto lane = [](std::uint64_t lanes, int n) { return (lanes >> (16 * n)) & 0xFFFF; };
    sum[0] += lane(even, 0) + lane(even, 2);
    sum[2] += lane(even, 1) + lane(even, 3);
    sum[1] += lane(odd, 0) + lane(odd, 2);
    sum[3] += lane(odd, 1) + lane(odd, 3);
  }
  for (; i < pixels; ++i)
    for (int c = 0; c < 4; ++c) sum[c] += p[4 * i + static_cast<size_t>(c)];
}

}  // namespace

// Shrinking by whole factors (a movie picture to the 8 x 8 luminance grid): each target pixel
// is the exact mean of its block, summed in integers, several times faster than weighing taps
// (30 ms against ~4 ms for a 4096 x 2048 picture here). False, and nothing written, otherwise.
bool CpuTextureDevice::BlockMean(const Texture& source, RenderTexture& target) {
  const int blockWidth = source.width() / target.width();
  const int blockHeight = source.height() / target.height();
  if (source.filterMode() == FilterMode::Point || blockWidth < 1 || blockHeight < 1 ||
      blockWidth * target.width() != source.width() || blockHeight * target.height() != source.height())
    return false;
  const size_t rowBytes = static_cast<size_t>(source.width()) * Texture::kBytesPerPixel;
  const size_t blockBytes = static_cast<size_t>(blockWidth) * Texture::kBytesPerPixel;
  const std::uint64_t pixels = static_cast<std::uint64_t>(blockWidth) * static_cast<std::uint64_t>(blockHeight);
  blockSums_.resize(static_cast<size_t>(target.width()) * Texture::kBytesPerPixel);
  const std::uint8_t* in = source.pixels().data();
  std::uint8_t* out = target.mutablePixels().data();
  for (int ty = 0; ty < target.height(); ++ty) {
    std::fill(blockSums_.begin(), blockSums_.end(), 0);
    for (int y = ty * blockHeight; y < (ty + 1) * blockHeight; ++y) {
      const std::uint8_t* row = in + static_cast<size_t>(y) * rowBytes;
      for (int tx = 0; tx < target.width(); ++tx)
        AddPixels(row + static_cast<size_t>(tx) * blockBytes, static_cast<size_t>(blockWidth),
                  blockSums_.data() + static_cast<size_t>(tx) * Texture::kBytesPerPixel);
    }
    for (const std::uint64_t sum : blockSums_) *out++ = static_cast<std::uint8_t>((sum + pixels / 2) / pixels);
  }
  target.MarkPixelsChanged();
  return true;
}

void CpuTextureDevice::Blit(const Texture& source, RenderTexture& target) {
  if (static_cast<const Texture*>(&target) == &source) return;  // would read what it writes
  if (!target.IsCreated() && !target.Create()) return;
  if (source.pixels().empty() || source.width() < 1 || source.height() < 1) return;
  if (BlockMean(source, target)) return;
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
  ReadbackResult result = texture.pixels().empty()
                              ? ReadbackResult::Failed()
                              : ReadbackResult(texture.width(), texture.height(),
                                               std::vector<std::uint8_t>(texture.pixels().begin(), texture.pixels().end()));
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
  if (!pending.texture) pending.result = ReadbackResult::Failed();
  if (pending.done) pending.done(pending.result);
}

}  // namespace vorn
