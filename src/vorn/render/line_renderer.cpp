#include "vorn/render/line_renderer.hpp"

#include <algorithm>

#include "vorn/core/node.hpp"

namespace vorn {

void LineRenderer::SetPositionCount(int count) {
  positions_.resize(static_cast<size_t>(std::max(0, count)), Vector3(0));
  pointBounds_.reset();
}

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : Vector3(0);
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
  if (index < 0 || index >= positionCount()) return;
  positions_[static_cast<size_t>(index)] = position;
  pointBounds_.reset();
}

void LineRenderer::SetPositions(std::span<const Vector3> positions) {
  positions_.assign(positions.begin(), positions.end());
  pointBounds_.reset();
}

float LineRenderer::WidthAt(float fraction) const {
  return math::LerpUnclamped(startWidth_, endWidth_, math::Clamp01(fraction)) * widthMultiplier_;
}

Bounds LineRenderer::pointBounds() const {
  if (positions_.empty()) return Bounds();
  if (pointBounds_) return *pointBounds_;
  Bounds box(positions_.front(), Vector3(0));
  for (const Vector3& p : positions_) box.Encapsulate(p);
  box.Expand(std::max(startWidth_, endWidth_) * widthMultiplier_);
  pointBounds_ = box;
  return box;
}

Bounds LineRenderer::bounds() const {
  if (positions_.empty()) return Bounds(node().position(), Vector3(0));
  const Bounds box = pointBounds();
  return useWorldSpace_ ? box : box.Transformed(node().localToWorldMatrix());
}

Bounds LineRenderer::boundsAt(const Matrix4& localToWorld) const {
  if (positions_.empty()) return Bounds(Vector3(localToWorld[3]), Vector3(0));
  const Bounds box = pointBounds();
  return useWorldSpace_ ? box : box.Transformed(localToWorld);
}

}  // namespace vorn
