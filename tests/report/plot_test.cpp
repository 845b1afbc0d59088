// The report's charts: tick labels that give each tick's value, and legends that leave the
// data they explain in view.
#include "report/plot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figure_pixels.hpp"

namespace {

using namespace vantrel::report;
using vantrel::report::testing::FigurePixels;

TEST(ChartTicks, EachLabelReadsAsItsTicksValue) {
  // Ranges of the report's axes: swings per breath, pupil sizes, heart rates, LF/HF, shares.
  for (const auto& [min, max] : std::vector<std::pair<double, double>>{
           {0, 8.2}, {0, 1.04}, {57.1, 65.8}, {0, 0.09}, {-3.2, 3.1}, {1200, 9100}, {0.0012, 0.0041}, {1.68, 6.32}}) {
    const auto ticks = NiceTicks(min, max, 4);
    ASSERT_GE(ticks.size(), 2u) << min << ".." << max;
    const double step = ticks[1] - ticks[0];
    for (double t : ticks) {
      const std::string label = TickLabel(t, step);
      EXPECT_NEAR(std::stod(label), t, 1e-9 * std::max(1.0, std::abs(t))) << min << ".." << max << ": " << label;
      EXPECT_EQ(label.find_first_of("e"), std::string::npos) << label;
    }
  }
  // Written as a person would: no trailing zeros, no minus zero.
  std::vector<std::string> labels;
  for (double t : NiceTicks(0, 8.2, 4)) labels.push_back(TickLabel(t, 2.5));
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "2.5", "5", "7.5"}));
  EXPECT_EQ(TickLabel(-0.0, 0.5), "0");
  EXPECT_EQ(TickLabel(60, 2.5), "60");
}

// A line alone and the legend alone, drawn by the same chart: no pixel holds both.
TEST(ChartLegend, LeavesTheDataInView) {
  struct Shape {
    const char* name;
    double (*value)(double t);  // t from 0 to 1
  };
  const std::vector<std::pair<std::string, Color>> legend{{"relay, whole recording", palette::kTotal},
                                                          {"relay, last 120 s", palette::kRelay},
                                                          {"recomputed, last 120 s", palette::kRecomputed}};
  for (const Shape& shape : {Shape{"along the bottom", [](double) { return 0.0; }},
                             Shape{"along the top", [](double) { return 1.0; }},
                             Shape{"falling", [](double t) { return 1 - t; }},
                             Shape{"rising", [](double t) { return t; }},
                             Shape{"down at the end", [](double t) { return t < 0.7 ? 1.0 : 0.0; }},
                             Shape{"noisy", [](double t) { return 0.5 + 0.5 * std::sin(t * 400); }}}) {
    SCOPED_TRACE(shape.name);
    std::vector<TimedValue> series;
    std::vector<double> values;
    for (int i = 0; i <= 600; ++i) {
      series.push_back({i / 600.0, shape.value(i / 600.0)});
      values.push_back(series.back().value);
    }
    const auto draw = [&](bool line) {
      return [&, line](cairo_t* cr) {
        Chart chart(cr, 0, 0, 720, 96, {0, 1}, Range::Of(values, 0.08, 1), true);
        if (line) chart.Line(series, palette::kRelay, 1.2);
        else chart.Legend(legend);
      };
    };
    const FigurePixels lineOnly(720, 96, draw(true), 2), legendOnly(720, 96, draw(false), 2);
    int overlaps = 0, legendPixels = 0;
    for (int row = 0; row < lineOnly.height(); ++row)
      for (int column = 0; column < lineOnly.width(); ++column) {
        legendPixels += legendOnly.Alpha(column, row) > 0;
        overlaps += lineOnly.Alpha(column, row) > 0 && legendOnly.Alpha(column, row) > 0;
      }
    EXPECT_GT(legendPixels, 500);
    EXPECT_EQ(overlaps, 0);
  }
}

}  // namespace
