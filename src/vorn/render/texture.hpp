#pragma once
// An RGBA8 picture kept in CPU memory, four bytes per pixel, rows from the top of the picture
// down (the order decoders write and read-backs deliver). A GPU backend mirrors the pixels
// and uploads again whenever `version` changes: just the part that changed where it can.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include "vorn/core/object.hpp"
#include "vorn/render/pixel_buffer.hpp"
#include "vorn/render/pixel_changes.hpp"

namespace vorn {

enum class FilterMode { Point, Bilinear };

class Texture : public Object {
 public:
  static constexpr int kBytesPerPixel = 4;
  ~Texture() override { AwaitDevice(); }

  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode() const { return filterMode_; }
  void SetFilterMode(FilterMode mode) { filterMode_ = mode; }

  // Empty while the texture has no storage (a render texture before Create).
  std::span<const std::uint8_t> pixels() const {
    AwaitDevice();
    return pixels_;
  }
  // For writers (decoders, copies); call MarkPixelsChanged when done.
  std::span<std::uint8_t> mutablePixels() {
    AwaitDevice();
    return pixels_;
  }
  void MarkPixelsChanged() { MarkPixelsChanged(whole()); }
  // Only the pixels in `rect` changed (the part of it inside the picture).
  void MarkPixelsChanged(const PixelRect& rect) {
    const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.width, width_), bottom = std::min(rect.y + rect.height, height_);
    ++version_;
    changes_.Record(version_, {left, top, std::max(right - left, 0), std::max(bottom - top, 0)});
  }
  // The rectangle covering every pixel changed after `version` (a little more when that is
  // long ago, the whole picture before the first change); empty when none was.
  PixelRect ChangedSince(std::uint64_t version) const { return changes_.Since(version, version_, whole()); }
  PixelRect whole() const { return {0, 0, width_, height_}; }
  // Takes `pixels` as the storage and hands the old storage back in it, so a producer that
  // filled a buffer elsewhere (a video decoder) gives it to the texture without a copy and
  // fills the old one next. Only a buffer of exactly the storage's size is taken; false, and
  // nothing changes, otherwise.
  bool SwapPixels(PixelBuffer& pixels) {
    AwaitDevice();
    if (pixels_.empty() || pixels.size() != pixels_.size()) return false;
    pixels_.swap(pixels);
    MarkPixelsChanged();
    return true;
  }
  std::uint64_t version() const { return version_; }

  // A texture device working on the pixels beside the main thread (a large copy) holds the
  // texture meanwhile, through the storage it took before holding; every access above waits
  // until it lets go.
  void HoldForDevice() const { deviceHolds_.fetch_add(1, std::memory_order_relaxed); }
  void ReleaseFromDevice() const { deviceHolds_.fetch_sub(1, std::memory_order_release); }

 protected:
  Texture(std::string name, int width, int height) : Object(std::move(name)), width_(width), height_(height) {}
  void Allocate() {
    AwaitDevice();
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * kBytesPerPixel, 0);
  }
  void Free() {
    AwaitDevice();
    pixels_.clear();
    pixels_.shrink_to_fit();
  }

 private:
  int width_;
  int height_;
  FilterMode filterMode_ = FilterMode::Bilinear;
  // Rarely waits: a copy takes a few milliseconds, and the pictures it reads change a frame later.
  void AwaitDevice() const {
    while (deviceHolds_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }

  PixelBuffer pixels_;
  std::uint64_t version_ = 0;
  mutable std::atomic<int> deviceHolds_{0};
  PixelChanges changes_;
};

}  // namespace vorn
