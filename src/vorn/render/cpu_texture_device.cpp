#include "vorn/render/cpu_texture_device.hpp"

#include <algorithm>
#include <cmath>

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

void CpuTextureDevice::Blit(const Texture& source, RenderTexture& target) {
  if (static_cast<const Texture*>(&target) == &source) return;  // would read what it writes
  if (!target.IsCreated() && !target.Create()) return;
  if (source.pixels().empty() || source.width() < 1 || source.height() < 1) return;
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
