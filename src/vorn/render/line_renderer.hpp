#pragma once
// A polyline drawn as a camera-facing strip. Positions are in world space or in the node's
// local space; the width runs linearly from start to end, times the multiplier, and so does the
// colour. Changing the number of positions keeps the storage, so a line redrawn every frame
// with a bounded count does not allocate.
#include <optional>
#include <span>
#include <vector>

#include "vorn/core/math.hpp"
#include "vorn/render/renderable.hpp"

namespace vorn {

enum class LineAlignment { View, TransformZ };

class LineRenderer final : public Renderable {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // New positions start at the origin.
  void SetPositionCount(int count);
  Vector3 GetPosition(int index) const;
  // Out-of-range indices are ignored.
  void SetPosition(int index, const Vector3& position);
  // Replaces every position (and the count).
  void SetPositions(std::span<const Vector3> positions);
  std::span<const Vector3> positions() const { return positions_; }

  bool useWorldSpace() const { return useWorldSpace_; }
  void SetUseWorldSpace(bool world) { useWorldSpace_ = world; }
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }

  float startWidth() const { return startWidth_; }
  void SetStartWidth(float width) {
    startWidth_ = width;
    pointBounds_.reset();
  }
  float endWidth() const { return endWidth_; }
  void SetEndWidth(float width) {
    endWidth_ = width;
    pointBounds_.reset();
  }
  float widthMultiplier() const { return widthMultiplier_; }
  void SetWidthMultiplier(float multiplier) {
    widthMultiplier_ = multiplier;
    pointBounds_.reset();
  }
  // Width at a fraction 0..1 of the way along the line, multiplier included.
  float WidthAt(float fraction) const;

  const Color& startColor() const { return startColor_; }
  void SetStartColor(const Color& color) { startColor_ = color; }
  const Color& endColor() const { return endColor_; }
  void SetEndColor(const Color& color) { endColor_ = color; }

  int numCornerVertices() const { return numCornerVertices_; }
  void SetNumCornerVertices(int count) { numCornerVertices_ = count < 0 ? 0 : count; }
  int numCapVertices() const { return numCapVertices_; }
  void SetNumCapVertices(int count) { numCapVertices_ = count < 0 ? 0 : count; }
  LineAlignment alignment() const { return alignment_; }
  void SetAlignment(LineAlignment alignment) { alignment_ = alignment; }

  // The box around the positions, grown in every axis by the larger of the two widths (half
  // on each side), in the space the positions are in. Zero at the origin without positions.
  Bounds pointBounds() const;
  Bounds bounds() const override;
  Bounds boundsAt(const Matrix4& localToWorld) const override;

 private:
  std::vector<Vector3> positions_;
  bool useWorldSpace_ = true;
  bool loop_ = false;
  float startWidth_ = 1;
  float endWidth_ = 1;
  float widthMultiplier_ = 1;
  Color startColor_ = Color::White();
  Color endColor_ = Color::White();
  int numCornerVertices_ = 0;
  int numCapVertices_ = 0;
  LineAlignment alignment_ = LineAlignment::View;
  // pointBounds as last worked out, until a position or a width changes: hit tests ask every frame.
  mutable std::optional<Bounds> pointBounds_;
};

}  // namespace vorn
