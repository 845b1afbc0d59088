/*
 * Checks an in-place squared distance transform against a brute-force search on small hand-drawn
 * masks. Each mask becomes a row-major grid of 0 for marked cells and kFar for the rest. The
 * transform overwrites that grid, which is then compared with the drawing.
 */
#include "vorn/text/distance_field.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

struct FieldCase {
  const char* name;
  // Length of each row; the test checks it only through the total, width times the number of rows.
  int width;
  std::vector<std::string> rows;  // '#' marked
};

class DistanceFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Against the definition: the least squared distance to any marked cell, by trying them all.
TEST_P(DistanceFieldTest, EveryCellHoldsTheSquaredDistanceToTheNearestMarkedOne) {
  const FieldCase& c = GetParam();
  const int height = static_cast<int>(c.rows.size());
  std::vector<float> cells;
  for (const std::string& row : c.rows)
    for (char cell : row) cells.push_back(cell == '#' ? 0 : DistanceField::kFar);
  ASSERT_EQ(cells.size(), static_cast<size_t>(c.width * height));
  DistanceField field;
  field.SquaredDistances(cells, c.width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // Starting from kFar makes a mask without marks expect kFar in every cell.
      float nearest = DistanceField::kFar;
      for (int v = 0; v < height; ++v)
        for (int u = 0; u < c.width; ++u)
          if (c.rows[static_cast<size_t>(v)][static_cast<size_t>(u)] == '#')
            nearest = std::min(nearest, static_cast<float>((u - x) * (u - x) + (v - y) * (v - y)));
      // Exact comparison works because these squared distances are small whole numbers, which a
      // float holds exactly. In Corners, cell 2, 1 is 4 + 1 = 5 from one mark and 4 + 4 = 8 from
      // the other, so it must hold 5.
      EXPECT_EQ(cells[static_cast<size_t>(y * c.width + x)], nearest) << "cell " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, DistanceFieldTest,
    ::testing::Values(FieldCase{"Nothing", 4, {"....", "...."}},
                      FieldCase{"OnePoint", 7, {".......", ".......", "...#...", ".......", "......."}},
                      FieldCase{"Corners", 5, {"#....", ".....", ".....", "....#"}},
                      // Rows and columns without any mark between marked ones.
                      FieldCase{"Stroke", 9, {".........", "..#......", "..#......", "..##.....", ".........",
                                              ".........", "......#..", "........."}},
                      FieldCase{"Ring", 6, {"######", "#....#", "#....#", "######"}},
                      FieldCase{"OneRow", 8, {"...#..#."}},
                      FieldCase{"OneColumn", 1, {".", "#", ".", ".", "#"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
