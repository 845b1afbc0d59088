#pragma once
// One headless context for the whole test program: every test draws into its own small
// render target on it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/gl/gl_context.hpp"
#include "desktop/gl/render_target.hpp"

namespace desktop::gl::testing {

inline GlContext& SharedContext() {
  static std::unique_ptr<GlContext> context = CreateHeadlessContext();
  context->MakeCurrent();
  return *context;
}

using Rgba = std::array<int, 4>;

// Pixel (x, y) of a top-down RGBA picture, x from the left, y from the top.
inline Rgba PixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// Colours within `tolerance` per channel (rasterisers round differently).
inline ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
  for (size_t i = 0; i < 4; ++i)
    if (std::abs(actual[i] - expected[i]) > tolerance)
      return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                           << actual[3] << ") is not (" << expected[0] << ", " << expected[1]
                                           << ", " << expected[2] << ", " << expected[3] << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace desktop::gl::testing
