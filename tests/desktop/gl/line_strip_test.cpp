#include "desktop/gl/line_strip.hpp"

#include <gtest/gtest.h>

#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"

namespace desktop::gl {
namespace {

class LineStripTest : public ::testing::Test {
 protected:
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  vorn::Scene& scene = engine.NewScene("lines");
  vorn::LineRenderer& line = scene.CreateNode("Line").AddComponent<vorn::LineRenderer>();
  LineStrip strip;
  const glm::vec3 viewer{0, 0, 0};

  // The signed area of a triangle as the viewer at the origin, looking along +z, sees it:
  // negative is clockwise, the engine's front.
  float ScreenArea(std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    auto screen = [&](std::uint32_t i) {
      const glm::vec3 p = strip.vertices()[i].position;
      return glm::vec2(p.x / p.z, p.y / p.z);
    };
    const glm::vec2 u = screen(b) - screen(a), v = screen(c) - screen(a);
    return u.x * v.y - u.y * v.x;
  }
  void ExpectAllFacingViewer() const {
    const auto indices = strip.indices();
    ASSERT_EQ(indices.size() % 3, 0u);
    for (size_t i = 0; i < indices.size(); i += 3)
      EXPECT_LT(ScreenArea(indices[i], indices[i + 1], indices[i + 2]), 0) << "triangle " << i / 3;
  }
};

TEST_F(LineStripTest, SegmentIsAViewerFacingBandOfTheWidthWithColoursAlongIt) {
  line.SetPositions(std::vector<vorn::Vector3>{{-1, 0, 4}, {1, 0, 4}});
  line.SetStartWidth(0.2f);
  line.SetEndWidth(0.1f);
  line.SetStartColor({1, 0, 0, 1});
  line.SetEndColor({0, 0, 1, 1});
  strip.Build(line, viewer);
  ASSERT_EQ(strip.vertices().size(), 4u);
  const auto v = strip.vertices();
  EXPECT_NEAR(glm::distance(v[0].position, v[1].position), 0.2f, 1e-5f);
  EXPECT_NEAR(glm::distance(v[2].position, v[3].position), 0.1f, 1e-5f);
  // Offsets run across the line and across the view: straight up and down here.
  EXPECT_NEAR(std::abs(v[0].position.y - v[1].position.y), 0.2f, 1e-5f);
  EXPECT_EQ(v[0].color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(v[3].color, glm::vec4(0, 0, 1, 1));
  ExpectAllFacingViewer();
}

TEST_F(LineStripTest, LocalPositionsFollowTheNodeAndRepeatedPointsAreSkipped) {
  line.node().SetPosition({0, 1, 5});
  line.SetUseWorldSpace(false);
  line.SetPositions(std::vector<vorn::Vector3>{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}});
  line.SetStartWidth(0.05f);
  line.SetEndWidth(0.05f);
  strip.Build(line, viewer);
  ASSERT_EQ(strip.vertices().size(), 6u);
  for (const Vertex& vertex : strip.vertices()) {
    EXPECT_FALSE(std::isnan(vertex.position.x));
    EXPECT_NEAR(vertex.position.z, 5, 0.05f);
  }
  EXPECT_NEAR(0.5f * (strip.vertices()[4].position.x + strip.vertices()[5].position.x), 2, 1e-5f);
  ExpectAllFacingViewer();
}

TEST_F(LineStripTest, CapsRoundTheEndsWithoutLeavingTheWidth) {
  line.SetPositions(std::vector<vorn::Vector3>{{-1, 0, 4}, {0, 0.5f, 4}, {1, 0, 4}});
  line.SetStartWidth(0.2f);
  line.SetEndWidth(0.2f);
  line.SetNumCapVertices(4);
  strip.Build(line, viewer);
  // 6 strip vertices, then per cap a centre and 4 arc vertices.
  ASSERT_EQ(strip.vertices().size(), 6u + 2 * 5);
  EXPECT_EQ(strip.indices().size(), 4u * 3 + 2 * 5 * 3);
  const glm::vec3 start{-1, 0, 4};
  for (size_t i = 7; i < 11; ++i) {
    EXPECT_NEAR(glm::distance(strip.vertices()[i].position, start), 0.1f, 1e-4f);
    // The start cap bulges away from the line, towards -x.
    EXPECT_LT(glm::dot(strip.vertices()[i].position - start, glm::vec3(1, 0.5f, 0)), 0);
  }
  ExpectAllFacingViewer();
}

TEST_F(LineStripTest, TooFewDistinctPointsDrawNothing) {
  for (const std::vector<vorn::Vector3>& points :
       {std::vector<vorn::Vector3>{}, std::vector<vorn::Vector3>{{1, 2, 3}}, std::vector<vorn::Vector3>{{1, 2, 3}, {1, 2, 3}}}) {
    line.SetPositions(points);
    strip.Build(line, viewer);
    EXPECT_TRUE(strip.vertices().empty());
    EXPECT_TRUE(strip.indices().empty());
  }
}

}  // namespace
}  // namespace desktop::gl
