#pragma once
// Small charts drawn with cairo, the same on an SVG surface (the HTML report) and a PDF page:
// a plot area with axes, ticks, grid and labels, lines, dots, bars, shaded spans and labelled
// markers along the x axis.
#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/session.hpp"

namespace vantrel::report {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
};

namespace palette {
inline constexpr Color kText{0.13, 0.15, 0.18};
inline constexpr Color kGrid{0.86, 0.88, 0.91};
inline constexpr Color kHeart{0.80, 0.16, 0.20};
inline constexpr Color kHeartLight{0.93, 0.62, 0.64};
inline constexpr Color kRelay{0.12, 0.40, 0.70};
inline constexpr Color kRecomputed{0.90, 0.52, 0.08};
inline constexpr Color kTotal{0.45, 0.62, 0.85};
inline constexpr Color kSkin{0.18, 0.55, 0.34};
inline constexpr Color kOxygen{0.42, 0.26, 0.66};
inline constexpr Color kPerfusion{0.70, 0.38, 0.12};
inline constexpr Color kInhale{0.40, 0.70, 0.95, 0.18};
inline constexpr Color kMarker{0.35, 0.37, 0.42};
inline constexpr Color kPupil{0.15, 0.15, 0.18};
inline constexpr Color kLuma{0.85, 0.68, 0.10};
}  // namespace palette

void SetColor(cairo_t* cr, const Color& c);
// The report's font (Liberation Sans, metric-compatible with Arial), at `size` points.
void SetFont(cairo_t* cr, double size, bool bold = false);
enum class Align { Left, Center, Right };
// Draws `text` with its baseline at y.
void DrawText(cairo_t* cr, double x, double y, std::string_view text, Align align = Align::Left);

// Tick values for a range: about `count` round numbers.
std::vector<double> NiceTicks(double min, double max, int count);
// A tick's label: its value with the digits the ticks' `step` needs, so 2.5 reads "2.5", not "2".
std::string TickLabel(double value, double step);

struct Range {
  double min = 0, max = 1;
  // The values' range, widened a little and to at least `minSpan`; a flat series gets a unit
  // around it. Small wobbles then stay small on the page.
  static Range Of(const std::vector<double>& values, double pad = 0.08, double minSpan = 0);
};

class Chart {
 public:
  // The plot area inside (x, y, w, h) after room for the axes' labels. `legendBand`: the y
  // range reaches further down so that a band along the bottom holds no value of `yRange`;
  // Legend() draws there, clear of the data.
  Chart(cairo_t* cr, double x, double y, double w, double h, Range xRange, Range yRange, bool legendBand = false);

  void Frame(std::string_view yLabel, bool xTickLabels, std::string_view xLabel = "");
  void Line(const std::vector<TimedValue>& values, const Color& color, double width = 1.4, double maxGap = 0);
  void Dots(const std::vector<TimedValue>& values, const Color& color, double radius = 1.6);
  // Bars from the x axis (or y = 0 when the range holds it) over [from, to].
  void Bar(double from, double to, double value, const Color& color);
  void Span(double from, double to, const Color& color);
  // Dashed vertical lines with their labels above the plot area, staggered when close.
  void Markers(const std::vector<std::pair<double, std::string>>& markers);
  // Colour swatches with names along the bottom right of the plot area, in its legend band.
  void Legend(const std::vector<std::pair<std::string, Color>>& entries);
  // A note in the middle of an empty plot area.
  void Empty(std::string_view note);

  double X(double value) const;
  double Y(double value) const;
  double left() const { return left_; }
  double top() const { return top_; }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  cairo_t* cr_;
  double left_, top_, width_, height_;
  Range x_, y_;
};

// "mm:ss" for session seconds.
std::string ClockText(double seconds);

}  // namespace vantrel::report
