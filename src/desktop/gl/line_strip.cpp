#include "desktop/gl/line_strip.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "vorn/core/node.hpp"

namespace desktop::gl {
namespace {

glm::vec4 ToVec4(const vorn::Color& c) { return {c.r, c.g, c.b, c.a}; }

// Across the line, in the plane facing `normal`; oriented so that the strip's triangles are
// clockwise seen from the side `normal` points to.
glm::vec3 Across(const glm::vec3& direction, const glm::vec3& normal) {
  glm::vec3 side = glm::cross(direction, normal);
  if (glm::dot(side, side) < 1e-12f) side = glm::cross(direction, glm::vec3(0, 1, 0));
  if (glm::dot(side, side) < 1e-12f) side = glm::cross(direction, glm::vec3(1, 0, 0));
  return glm::normalize(side);
}

}  // namespace

void LineStrip::Build(const vorn::LineRenderer& line, const glm::vec3& viewer) {
  points_.clear();
  distances_.clear();
  vertices_.clear();
  indices_.clear();
  const auto positions = line.positions();
  if (positions.size() < 2) return;
  const vorn::Node& node = line.node();
  const glm::mat4 toWorld = line.useWorldSpace() ? glm::mat4(1) : node.localToWorldMatrix();
  for (const vorn::Vector3& p : positions) {
    const glm::vec3 world = glm::vec3(toWorld * glm::vec4(p, 1));
    // Repeated points have no direction; they add nothing to the strip.
    if (!points_.empty() && glm::dot(world - points_.back(), world - points_.back()) < 1e-14f) continue;
    points_.push_back(world);
  }
  if (line.loop() && points_.size() > 2) points_.push_back(points_.front());
  if (points_.size() < 2) return;

  float total = 0;
  distances_.push_back(0);
  for (size_t i = 1; i < points_.size(); ++i) {
    total += glm::length(points_[i] - points_[i - 1]);
    distances_.push_back(total);
  }
  const bool faceViewer = line.alignment() == vorn::LineAlignment::View;
  const glm::vec3 towardsZ = -node.forward();
  auto segmentSide = [&](size_t j) {
    const glm::vec3 direction = glm::normalize(points_[j + 1] - points_[j]);
    const glm::vec3 normal = faceViewer ? viewer - 0.5f * (points_[j] + points_[j + 1]) : towardsZ;
    return Across(direction, normal);
  };

  const size_t count = points_.size();
  glm::vec3 previousSide = segmentSide(0);
  for (size_t i = 0; i < count; ++i) {
    const glm::vec3 nextSide = i + 1 < count ? segmentSide(i) : previousSide;
    glm::vec3 side = nextSide;
    float miter = 1;
    if (i > 0 && i + 1 < count) {
      const glm::vec3 sum = previousSide + nextSide;
      if (glm::dot(sum, sum) > 1e-6f) {
        side = glm::normalize(sum);
        // Keeps both segments their full width at the join, up to a spike of 4x for a hairpin.
        miter = 1.0f / std::max(glm::dot(side, nextSide), 0.25f);
      }
    }
    const float fraction = total > 0 ? distances_[i] / total : 0;
    const float halfWidth = 0.5f * line.WidthAt(fraction) * miter;
    const glm::vec4 color = glm::mix(ToVec4(line.startColor()), ToVec4(line.endColor()), fraction);
    Vertex v;
    v.color = color;
    v.position = points_[i] + side * halfWidth;
    v.uv = {fraction, 1};
    vertices_.push_back(v);
    v.position = points_[i] - side * halfWidth;
    v.uv = {fraction, 0};
    vertices_.push_back(v);
    if (i + 1 < count) {
      const auto a = static_cast<std::uint32_t>(2 * i);
      indices_.insert(indices_.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    previousSide = nextSide;
  }

  const int steps = line.numCapVertices();
  if (steps > 0 && !line.loop()) {
    const auto last = static_cast<std::uint32_t>(2 * count - 2);
    const glm::vec3 startOut = glm::normalize(points_[0] - points_[1]);
    const glm::vec3 endOut = glm::normalize(points_[count - 1] - points_[count - 2]);
    const glm::vec3 startSide = vertices_[0].position - points_[0];
    const glm::vec3 endSide = vertices_[last].position - points_[count - 1];
    AddCap(points_[0], -startSide, startOut, vertices_[0].color, steps, 1, 0);
    AddCap(points_[count - 1], endSide, endOut, vertices_[last].color, steps, last, last + 1);
  }
}

// A fan from vertex `from` (at center + side) round through `outward` to vertex `to`
// (at center - side); `side` already carries the half width.
void LineStrip::AddCap(const glm::vec3& center, const glm::vec3& side, const glm::vec3& outward,
                       const glm::vec4& color, int steps, std::uint32_t from, std::uint32_t to) {
  const float radius = glm::length(side);
  const glm::vec3 across = radius > 0 ? side / radius : side;
  const auto centerIndex = static_cast<std::uint32_t>(vertices_.size());
  Vertex v = vertices_[from];
  v.color = color;
  v.position = center;
  vertices_.push_back(v);
  std::uint32_t previous = from;
  for (int k = 1; k <= steps; ++k) {
    const float angle = glm::pi<float>() * static_cast<float>(k) / static_cast<float>(steps + 1);
    v.position = center + (across * std::cos(angle) + outward * std::sin(angle)) * radius;
    const auto index = static_cast<std::uint32_t>(vertices_.size());
    vertices_.push_back(v);
    indices_.insert(indices_.end(), {centerIndex, previous, index});
    previous = index;
  }
  indices_.insert(indices_.end(), {centerIndex, previous, to});
}

}  // namespace desktop::gl
