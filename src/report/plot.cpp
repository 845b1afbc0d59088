/*
 * Draws time charts on a cairo context, with helpers for text, tick steps and value ranges. The
 * Chart constructor fixes the plot area and both ranges, and the drawing methods place their data
 * through X and Y, so everything drawn on one chart lines up. Later calls paint over earlier ones,
 * which makes their order the stacking order. The Chart methods restore the cairo state they
 * change, while the free helpers SetColor and SetFont leave theirs set.
 */
#include "report/plot.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace vantrel::report {

void SetColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void SetFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Uses the font and colour already set, so SetFont must come first; y is the baseline. The copy
// gives cairo the terminated string it needs. Alignment goes by the advance width: a text 30 wide
// is moved 15 left when centred and 30 when right-aligned.
void DrawText(cairo_t* cr, double x, double y, std::string_view text, Align align) {
  const std::string s(text);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  const double dx = align == Align::Left ? 0 : align == Align::Center ? e.x_advance / 2 : e.x_advance;
  cairo_move_to(cr, x - dx, y);
  cairo_show_text(cr, s.c_str());
}

// The step is the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is not below the even
// division. For 0 to 37 with count 4 that division is 9.25, the power 1 and the step 10, giving 0,
// 10, 20, 30. An empty or reversed range gives no ticks.
std::vector<double> NiceTicks(double min, double max, int count) {
  std::vector<double> ticks;
  if (!(max > min) || count < 1) return ticks;
  const double raw = (max - min) / count;
  const double magnitude = std::pow(10, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (f * magnitude >= raw) {
      step = f * magnitude;
      break;
    }
  // Repeated adding gathers rounding error: the small allowance keeps a last tick that lands just
  // past max, and a sum that should be zero is set to exactly zero.
  for (double t = std::ceil(min / step) * step; t <= max + step * 1e-9; t += step) ticks.push_back(std::abs(t) < step * 1e-9 ? 0 : t);
  return ticks;
}

// Never returns a range of zero width for finite values, since X and Y divide by it. Nearly equal
// values get a span of at least 1 around their middle, without pad: all 5 gives 4.5 to 5.5, and 3
// to 5 with minSpan 10 gives -1 to 9.
Range Range::Of(const std::vector<double>& values, double pad, double minSpan) {
  if (values.empty()) return {0, 1};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  if (*hi - *lo < std::max(1e-9, minSpan)) {
    const double half = std::max(1.0, minSpan) / 2, middle = (*lo + *hi) / 2;
    return {middle - half, middle + half};
  }
  const double margin = (*hi - *lo) * pad;
  return {*lo - margin, *hi + margin};
}

std::string ClockText(double seconds) {
  // Rounding to whole seconds comes before the split, so 59.6 becomes 1:00 and not 0:60. Minutes
  // run on past an hour: 3600 is 60:00.
  const long s = std::lround(std::max(0.0, seconds));
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

namespace {
// Space around the plot area in which Frame puts its labels: value ticks and the rotated label on
// the left, times below.
constexpr double kLeftRoom = 46;
constexpr double kBottomRoom = 18;
constexpr double kTopRoom = 4;
constexpr double kRightRoom = 8;
// Height of the legend's band at the bottom of a plot area: a row of 7.5 pt text and swatches.
constexpr double kLegendBand = 14;

}  // namespace

std::string TickLabel(double value, double step) {
  // As many decimals as the step has (2.5 needs one, 0.25 two), then none a tick does not need.
  int decimals = 0;
  for (double scaled = std::abs(step); decimals < 9 && std::abs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled);
       scaled *= 10)
    ++decimals;
  std::string text = fmt::format("{:.{}f}", value, decimals);
  // Zeros are trimmed only behind a decimal point, so 100 stays whole while 5.0 from a step of 2.5
  // becomes 5.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

Chart::Chart(cairo_t* cr, double x, double y, double w, double h, Range xRange, Range yRange, bool legendBand)
    : cr_(cr), left_(x + kLeftRoom), top_(y + kTopRoom), width_(w - kLeftRoom - kRightRoom),
      height_(h - kTopRoom - kBottomRoom), x_(xRange), y_(yRange) {
  // Lowers the bottom of the y range so that the data ends above the legend. With a plot height of
  // 140 the band is a tenth, and a range of 0 to 9 becomes -1 to 9, which puts 0 exactly 14 above
  // the bottom edge. Plots of 28 or less keep their range.
  if (legendBand && height_ > 2 * kLegendBand) {
    const double band = kLegendBand / height_;
    y_.min -= (y_.max - y_.min) * band / (1 - band);
  }
}

// Values outside the range are not clamped and land outside the plot area, which is why Line, Dots
// and Span clip.
double Chart::X(double value) const { return left_ + (value - x_.min) / (x_.max - x_.min) * width_; }
// Cairo's y grows downwards, so the smallest value sits at the bottom edge.
double Chart::Y(double value) const { return top_ + height_ - (value - y_.min) / (y_.max - y_.min) * height_; }

void Chart::Frame(std::string_view yLabel, bool xTickLabels, std::string_view xLabel) {
  cairo_save(cr_);
  SetFont(cr_, 8);
  cairo_set_line_width(cr_, 0.6);
  const auto yTicks = NiceTicks(y_.min, y_.max, 4);
  const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1;
  for (double t : yTicks) {
    SetColor(cr_, palette::kGrid);
    cairo_move_to(cr_, left_, Y(t));
    cairo_line_to(cr_, left_ + width_, Y(t));
    cairo_stroke(cr_);
    SetColor(cr_, palette::kText);
    DrawText(cr_, left_ - 4, Y(t) + 3, TickLabel(t, yStep), Align::Right);
  }
  // Time axes in minutes:seconds at round steps.
  std::vector<double> xTicks;
  // Takes the first step that gives at most eight ticks: 0 to 600 seconds would need 11 at 60, so
  // it gets 6 at 120. A range too long for every step keeps the last one.
  for (double step : {10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0}) {
    xTicks.clear();
    for (double t = std::ceil(x_.min / step) * step; t <= x_.max; t += step) xTicks.push_back(t);
    if (xTicks.size() <= 8) break;
  }
  for (double t : xTicks) {
    SetColor(cr_, palette::kGrid);
    cairo_move_to(cr_, X(t), top_);
    cairo_line_to(cr_, X(t), top_ + height_);
    cairo_stroke(cr_);
    if (xTickLabels) {
      SetColor(cr_, palette::kText);
      DrawText(cr_, X(t), top_ + height_ + 11, ClockText(t), Align::Center);
    }
  }
  SetColor(cr_, palette::kText);
  cairo_rectangle(cr_, left_, top_, width_, height_);
  cairo_stroke(cr_);
  // The inner save confines the rotation to the y label, so the x label after it is drawn upright.
  cairo_save(cr_);
  cairo_translate(cr_, left_ - 34, top_ + height_ / 2);
  cairo_rotate(cr_, -M_PI / 2);
  DrawText(cr_, 0, 0, yLabel, Align::Center);
  cairo_restore(cr_);
  if (!xLabel.empty()) DrawText(cr_, left_ + width_, top_ + height_ + 11, xLabel, Align::Right);
  cairo_restore(cr_);
}

// Expects values in time order. A positive maxGap breaks the line where neighbouring samples lie
// further apart; zero or less joins them all.
void Chart::Line(const std::vector<TimedValue>& values, const Color& color, double width, double maxGap) {
  if (values.empty()) return;
  cairo_save(cr_);
  cairo_rectangle(cr_, left_, top_, width_, height_);
  cairo_clip(cr_);
  SetColor(cr_, color);
  cairo_set_line_width(cr_, width);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  // Thin long series down to a couple of points per device unit, keeping each bucket's
  // extremes so peaks stay visible.
  const double bucket = (x_.max - x_.min) / std::max(1.0, width_ * 2);
  bool drawing = false;
  double lastT = 0;
  for (std::size_t i = 0; i < values.size();) {
    const double start = values[i].t;
    double lo = values[i].value, hi = values[i].value;
    std::size_t j = i;
    // The gap before a bucket's first sample is not tested here, as that would leave the bucket
    // empty; the check after the loop deals with it.
    while (j < values.size() && values[j].t - start < bucket && (maxGap <= 0 || j == i || values[j].t - values[j - 1].t <= maxGap)) {
      lo = std::min(lo, values[j].value);
      hi = std::max(hi, values[j].value);
      ++j;
    }
    // Stroking ends the current path, so the next bucket starts with a fresh move and the gap
    // stays blank.
    if (drawing && maxGap > 0 && start - lastT > maxGap) {
      cairo_stroke(cr_);
      drawing = false;
    }
    if (!drawing) {
      cairo_move_to(cr_, X(start), Y(values[i].value));
      drawing = true;
    }
    // A bucket of 3, 9, 1, 4 is drawn as an upright from 1 to 9 at its start and then a line to
    // its last sample, 4. With a single sample the three points coincide.
    cairo_line_to(cr_, X(start), Y(lo));
    cairo_line_to(cr_, X(start), Y(hi));
    cairo_line_to(cr_, X(values[j - 1].t), Y(values[j - 1].value));
    lastT = values[j - 1].t;
    i = j;
  }
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void Chart::Dots(const std::vector<TimedValue>& values, const Color& color, double radius) {
  cairo_save(cr_);
  cairo_rectangle(cr_, left_, top_, width_, height_);
  cairo_clip(cr_);
  SetColor(cr_, color);
  for (const TimedValue& v : values) {
    // Without a new sub-path cairo would join each circle to the one before. All dots are filled
    // as one path, so overlapping translucent dots do not darken.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, X(v.t), Y(v.value), radius, 0, 2 * M_PI);
  }
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Chart::Bar(double from, double to, double value, const Color& color) {
  // Bars stand on zero when the range contains it, also after the legend band has pushed the
  // minimum below zero; otherwise they stand on the bottom edge. Negative values hang down from
  // zero.
  const double base = y_.min <= 0 && y_.max >= 0 ? 0 : y_.min;
  cairo_save(cr_);
  SetColor(cr_, color);
  const double x0 = X(from), x1 = X(to);
  // Takes 0.4 off each side to part neighbouring bars, so one 10 wide is drawn 9.2 wide; very
  // short ones keep 0.6.
  cairo_rectangle(cr_, x0 + 0.4, std::min(Y(base), Y(value)), std::max(0.6, x1 - x0 - 0.8), std::abs(Y(value) - Y(base)));
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Chart::Span(double from, double to, const Color& color) {
  cairo_save(cr_);
  cairo_rectangle(cr_, left_, top_, width_, height_);
  cairo_clip(cr_);
  SetColor(cr_, color);
  // The minimum width keeps a very brief span visible.
  cairo_rectangle(cr_, X(from), top_, std::max(0.3, X(to) - X(from)), height_);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Chart::Markers(const std::vector<std::pair<double, std::string>>& markers) {
  cairo_save(cr_);
  SetFont(cr_, 7.5);
  const double dash[] = {3, 2};
  double lastX = -1e9;
  int level = 0;
  for (const auto& [t, label] : markers) {
    if (t < x_.min || t > x_.max) continue;
    const double x = X(t);
    // A label less than 70 from the previous marker moves down a row, cycling through three:
    // markers at 100, 150, 200 and 250 get rows 0, 1, 2 and 0. This relies on markers in time
    // order; those outside the range do not count.
    level = x - lastX < 70 ? (level + 1) % 3 : 0;
    lastX = x;
    SetColor(cr_, palette::kMarker);
    cairo_set_line_width(cr_, 0.7);
    cairo_set_dash(cr_, dash, 2, 0);
    cairo_move_to(cr_, x, top_);
    cairo_line_to(cr_, x, top_ + height_);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
    DrawText(cr_, x + 2, top_ + 8 + 8 * level, label);
  }
  cairo_restore(cr_);
}

void Chart::Legend(const std::vector<std::pair<std::string, Color>>& entries) {
  cairo_save(cr_);
  SetFont(cr_, 7.5);
  double x = left_ + width_ - 4;
  // Works leftwards from the right edge, since text widths are known only once measured; going
  // through the entries backwards makes them read in the given order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, it->first.c_str(), &e);
    x -= e.x_advance;
    SetColor(cr_, palette::kText);
    DrawText(cr_, x, top_ + height_ - 5, it->first);
    x -= 12;
    SetColor(cr_, it->second);
    cairo_rectangle(cr_, x, top_ + height_ - 11, 9, 6);
    cairo_fill(cr_);
    x -= 10;
  }
  cairo_restore(cr_);
}

void Chart::Empty(std::string_view note) {
  cairo_save(cr_);
  SetFont(cr_, 9);
  SetColor(cr_, palette::kMarker);
  DrawText(cr_, left_ + width_ / 2, top_ + height_ / 2 + 3, note, Align::Center);
  cairo_restore(cr_);
}

}  // namespace vantrel::report
