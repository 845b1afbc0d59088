#pragma once
// A timeline of keyed values. Between two keys that both hold a value the track interpolates
// (unless the later key is a step); a key without a value (null in the script) makes the
// value absent until the next key with one. The first value holds before the first key and
// the last after the last. Sampling allocates nothing.
#include <algorithm>
#include <concepts>
#include <optional>
#include <vector>

#include "vorn/core/math.hpp"

namespace xr::simulated {

template <class T>
struct Keyframe {
  double at = 0;
  std::optional<T> value;
  bool step = false;  // jump to this key at its time instead of moving towards it
};

template <class T>
T Interpolate(const T& a, const T& b, float t) {
  if constexpr (std::same_as<T, vorn::Quaternion>)
    return vorn::math::Slerp(a, b, t);
  else if constexpr (std::same_as<T, vorn::Vector3> || std::same_as<T, float>)
    return a + (b - a) * t;
  else
    return t < 1 ? a : b;  // integers and flags change at the key
}

template <class T>
class Track {
 public:
  // Keys at equal times keep their order; the later one wins from that time on.
  void Add(Keyframe<T> key) {
    auto it = std::upper_bound(keys_.begin(), keys_.end(), key.at, [](double at, const Keyframe<T>& k) { return at < k.at; });
    keys_.insert(it, std::move(key));
  }
  bool empty() const { return keys_.empty(); }

  std::optional<T> Sample(double at) const {
    if (keys_.empty()) return std::nullopt;
    auto next = std::upper_bound(keys_.begin(), keys_.end(), at, [](double t, const Keyframe<T>& k) { return t < k.at; });
    if (next == keys_.begin()) return next->value;
    const Keyframe<T>& previous = *(next - 1);
    if (next == keys_.end() || next->step || !previous.value || !next->value) return previous.value;
    const double span = next->at - previous.at;
    const float t = static_cast<float>((at - previous.at) / span);
    return Interpolate(*previous.value, *next->value, t);
  }

  T SampleOr(double at, const T& fallback) const { return Sample(at).value_or(fallback); }

 private:
  std::vector<Keyframe<T>> keys_;
};

}  // namespace xr::simulated
