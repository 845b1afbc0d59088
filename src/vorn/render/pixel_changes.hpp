#pragma once
// Which part of a texture's pixels each of its recent versions changed, so a GPU copy that is
// a few versions behind can copy just the rectangle that covers them. Each copy (one per
// backend) asks for what changed since the version it holds. The last few changes are kept
// apart; older ones are merged into the oldest, so asking from an old version gets a little more
// than changed, and asking never costs more than a few rectangles.
#include <algorithm>
#include <array>
#include <cstdint>

namespace vorn {

// Pixels [x, x + width) x [y, y + height), rows counted from the top.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
  // The smallest rectangle holding both (an empty one adds nothing).
  PixelRect Union(const PixelRect& other) const {
    if (empty()) return other;
    if (other.empty()) return *this;
    const int left = std::min(x, other.x), top = std::min(y, other.y);
    const int right = std::max(x + width, other.x + other.width), bottom = std::max(y + height, other.y + other.height);
    return {left, top, right - left, bottom - top};
  }
};

class PixelChanges {
 public:
  // `version` is the texture's version after a change of `rect`.
  void Record(std::uint64_t version, const PixelRect& rect) {
    if (count_ == 0) base_ = version - 1;
    if (count_ == kKept) {
      changes_[1].rect = changes_[1].rect.Union(changes_[0].rect);
      std::move(changes_.begin() + 1, changes_.end(), changes_.begin());
      --count_;
    }
    changes_[count_++] = {version, rect};
  }
  // What changed after `version` up to now (`current`): empty when nothing did, `whole` when
  // the changes go back before the first one recorded.
  PixelRect Since(std::uint64_t version, std::uint64_t current, const PixelRect& whole) const {
    if (version >= current) return {};
    if (count_ == 0 || version < base_) return whole;
    PixelRect changed;
    for (int i = 0; i < count_; ++i)
      if (changes_[static_cast<size_t>(i)].version > version) changed = changed.Union(changes_[static_cast<size_t>(i)].rect);
    return changed;
  }

 private:
  static constexpr int kKept = 8;
  struct Change {
    std::uint64_t version = 0;  // the change made this version
    PixelRect rect;
  };
  // Change i covers the versions after change i - 1's up to its own, the oldest those after base_.
  std::array<Change, kKept> changes_{};
  int count_ = 0;
  std::uint64_t base_ = 0;  // the version before the first change recorded
};

}  // namespace vorn
