/*
 * Draws the report's four figures with cairo: stacked signals, breathing pacer, gaze map, and
 * pupil size against brightness. ReportFigures only describes them; each carries a callback that
 * draws when it is given a context and a size. The callbacks refer to the session, the analysis
 * and the picture without copying them, so all three must outlive the figures. The chart figures
 * turn optional readings into lists of timed values, fit a range to them and put a note where data
 * is missing, while the gaze map is laid out by hand from the heat map's cell shares.
 */
#include "report/figures.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "report/plot.hpp"

namespace vantrel::report {
namespace {

std::vector<double> Values(const std::vector<TimedValue>& series) {
  std::vector<double> v;
  for (const auto& s : series) v.push_back(s.value);
  return v;
}

template <class Get>
std::vector<TimedValue> RawSeries(const Session& session, Get get) {
  // A sample without the reading is left out, so its absence shows as a longer pause in time,
  // which is what the gap limit of a line looks at.
  std::vector<TimedValue> out;
  for (const RawRelaySample& s : session.relay.raw)
    if (const std::optional<double> v = get(s)) out.push_back({s.t, *v});
  return out;
}

std::vector<std::pair<double, std::string>> Markers(const Analysis& a) {
  std::vector<std::pair<double, std::string>> m;
  for (const Phase& p : a.phases) m.emplace_back(p.t, p.label);
  return m;
}

// At least one second wide, so that a session of no length still gives the time axis a width to
// divide by.
Range SessionRange(const Session& s) { return {0, std::max(1.0, s.durationSeconds)}; }

// One line of a chart: its legend entry (none when `name` is empty) shows only with a line.
struct Series {
  std::vector<TimedValue> values;
  Color color;
  std::string name;
  double maxGap = 0;  // a longer pause between two values breaks the line
};

std::vector<std::pair<std::string, Color>> LegendOf(const std::vector<Series>& series) {
  std::vector<std::pair<std::string, Color>> legend;
  for (const Series& s : series)
    if (!s.values.empty() && !s.name.empty()) legend.emplace_back(s.name, s.color);
  return legend;
}

// One panel of the stacked signals figure.
void Panel(cairo_t* cr, double y, double w, double h, const Session& session, const Analysis& a,
           std::string_view label, const std::vector<Series>& series, bool bottom, bool markers, double minSpan) {
  // All lines of a panel share one value range, so they can be compared by height.
  std::vector<double> all;
  for (const Series& s : series)
    for (double v : Values(s.values)) all.push_back(v);
  const auto legend = LegendOf(series);
  Chart chart(cr, 0, y, w, h, SessionRange(session), Range::Of(all, 0.08, minSpan), !legend.empty());
  chart.Frame(label, bottom);
  if (markers) chart.Markers(Markers(a));
  // The frame is already drawn by now, so a missing signal keeps its place in the stack with a
  // note in it.
  if (all.empty()) {
    chart.Empty("not received in this session");
    return;
  }
  // Later series are painted over earlier ones: in the heart rate panel the relay's line lies on
  // top of the beat-to-beat one.
  for (const Series& s : series) chart.Line(s.values, s.color, 1.2, s.maxGap);
  if (!legend.empty()) chart.Legend(legend);
}

void DrawSignals(cairo_t* cr, double w, double h, const Session& s, const Analysis& a) {
  // Five equal panels: at a height of 480 each gets 96.
  const double panel = h / 5;
  // Readings come once a second; a longer pause is a gap, not a straight line. The recomputed
  // LF/HF comes every 10 s.
  constexpr double kGap = 5;
  // Has to be longer than the 10 s between two recomputed values; with kGap the line would break
  // at each of them.
  constexpr double kRecomputedGap = 15;
  // The three arguments after the series are `bottom`, `markers` and `minSpan`. Only this top
  // panel draws the phase markers, and only the last one is given as the bottom.
  Panel(cr, 0, w, panel, s, a, "heart rate (bpm)",
        {{a.beatHeartRate, palette::kHeartLight, "beat to beat", kGap}, {s.relay.heartRate, palette::kHeart, "relay", kGap}},
        false, true, 10);
  Panel(cr, panel, w, panel, s, a, "LF/HF",
        {{s.relay.lfHfTotal, palette::kTotal, "relay, whole recording", kGap},
         {s.relay.lfHfEpoch, palette::kRelay, "relay, last 120 s", kGap},
         {a.lfHfRecomputed, palette::kRecomputed, "recomputed, last 120 s", kRecomputedGap}},
        false, false, 1);
  Panel(cr, 2 * panel, w, panel, s, a, "skin (µS)",
        {{RawSeries(s, [](const RawRelaySample& r) { return r.skinMicroSiemens; }), palette::kSkin, "", kGap}}, false, false,
        1);
  Panel(cr, 3 * panel, w, panel, s, a, "SpO2 (%)", {{s.relay.oxygen, palette::kOxygen, "", kGap}}, false, false, 2);
  Panel(cr, 4 * panel, w, panel, s, a, "perfusion (%)", {{s.relay.perfusion, palette::kPerfusion, "", kGap}}, true, false,
        1);
}

void DrawPacer(cairo_t* cr, double w, double h, const Session& s, const Analysis& a) {
  const double row = h / 3;
  // Top: the beat-to-beat heart rate over (at most) two minutes of the guide, inhales shaded.
  {
    // Used as it stands only when there are no breathing cycles: the first two minutes, or the
    // whole of a shorter session.
    double from = 0, to = std::min(120.0, s.durationSeconds);
    if (!a.cycles.empty()) {
      // Centres the window on the middle cycle, then keeps it within the guide. With 61 cycles of
      // 10 s from 100 s on, cycle 30 starts at 400 s and the window runs from 340 to 460 s.
      from = a.cycles[a.cycles.size() / 2].start - 60;
      from = std::max(from, a.cycles.front().start);
      to = std::min(from + 120, a.cycles.back().end);
    }
    std::vector<TimedValue> window;
    for (const auto& v : a.beatHeartRate)
      if (v.t >= from && v.t <= to) window.push_back(v);
    // The end is pushed to at least a second after the start, so a very short guide or session
    // cannot give an empty time axis.
    Chart chart(cr, 0, 0, w, row, {from, std::max(from + 1, to)}, Range::Of(Values(window), 0.08, 6), true);
    chart.Frame("heart rate (bpm)", true);
    // Shaded before the line and dots are drawn, so that the shading lies beneath them.
    for (const auto& [start, end] : a.inhales) chart.Span(start, end, palette::kInhale);
    if (window.empty()) {
      chart.Empty("no beat intervals in this session");
    } else {
      chart.Line(window, palette::kHeart, 1.3, 5);
      chart.Dots(window, palette::kHeart, 1.5);
      chart.Legend({{"inhale", palette::kInhale}, {"beat-to-beat heart rate", palette::kHeart}});
    }
  }
  // Middle: the swing of each breathing cycle.
  {
    // The leading 0 keeps the list from being empty when no breath has a swing. Only the maximum
    // of the fitted range is used below, as the bars stand on 0.
    std::vector<double> swings{0};
    for (const auto& c : a.cycles)
      if (c.Swing()) swings.push_back(*c.Swing());
    Chart chart(cr, 0, row + 4, w, row - 4, SessionRange(s), {0, Range::Of(swings).max});
    chart.Frame("swing per breath (bpm)", true);
    chart.Markers(Markers(a));
    if (a.cycles.empty()) chart.Empty("no breathing guide in this session");
    // A breath without a swing leaves a blank in the row instead of a bar of height 0, which would
    // read as a measured swing of nothing.
    for (const auto& c : a.cycles)
      if (c.Swing()) chart.Bar(c.start, c.end, *c.Swing(), palette::kHeart);
  }
  // Bottom: the oscillation at the paced frequency per minute, with the phase of its peak.
  {
    // Starts with 0 for the same reason as the swings above.
    std::vector<double> amplitudes{0};
    for (const auto& o : a.oscillations) amplitudes.push_back(o.amplitudeBpm);
    Chart chart(cr, 0, 2 * row + 8, w, row - 8, SessionRange(s), {0, Range::Of(amplitudes, 0.25).max});
    chart.Frame(a.pacedFrequencyHz ? fmt::format("at {:.3f} Hz (bpm)", *a.pacedFrequencyHz) : std::string("at the pace (bpm)"),
                true);
    // Tells two cases apart: no guide ran at all, or one did but gave no oscillation to show.
    if (a.oscillations.empty()) chart.Empty(a.cycles.empty() ? "no breathing guide in this session" : "less than 30 s of paced beats");
    SetFont(cr, 7.5);
    for (const auto& o : a.oscillations) {
      chart.Bar(o.start, o.end, o.amplitudeBpm, palette::kRelay);
      SetColor(cr, palette::kText);
      // Centred over the bar and 3 units above its top; y grows downwards in cairo, hence the
      // minus.
      DrawText(cr, (chart.X(o.start) + chart.X(o.end)) / 2, chart.Y(o.amplitudeBpm) - 3,
               fmt::format("±{:.1f} bpm, peak at {:.0f}°", o.amplitudeBpm, o.peakPhaseDegrees), Align::Center);
    }
  }
}

// Blue through yellow to red, for shares from 0 to the largest cell.
Color Heat(double f) {
  f = std::clamp(f, 0.0, 1.0);
  const Color stops[] = {{0.10, 0.15, 0.45, 0.35}, {0.10, 0.35, 0.85, 0.7}, {0.15, 0.75, 0.55, 0.8},
                         {0.98, 0.85, 0.15, 0.9}, {0.85, 0.10, 0.10, 0.97}};
  const double p = f * 4;
  // Five stops make four steps, so f = 0.6 gives p = 2.4: stops 2 and 3 mixed with u = 0.4. The
  // cap at 3 matters for f = 1, which would otherwise reach past the last stop; it takes stops 3
  // and 4 with u = 1.
  const int i = std::min(3, static_cast<int>(p));
  const double u = p - i;
  const Color& a = stops[i];
  const Color& b = stops[i + 1];
  // The opacity is mixed along with the colour, so cells with little time let more of the picture
  // show through.
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

// The movie's picture filling (x, y, w, h), faded so the heat stands out.
void DrawPicture(cairo_t* cr, const MoviePicture& picture, double x, double y, double w, double h) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards;
  // without them it may draw from stale contents.
  cairo_surface_flush(image);
  unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int row = 0; row < picture.height; ++row)
    for (int column = 0; column < picture.width; ++column) {
      // The source is packed without padding, three bytes a pixel, and must hold width x height x
      // 3 bytes. At a width of 100, row 2, column 5 starts at byte 615.
      const std::uint8_t* rgb = &picture.rgb[(static_cast<std::size_t>(row) * picture.width + column) * 3];
      // The stride is in bytes and may be larger than four times the width, so the row offset is
      // added before the cast and the column after it. Each pixel is one 32-bit word with red in
      // bits 16 to 23, green below it and blue lowest.
      auto* pixel = reinterpret_cast<std::uint32_t*>(pixels + row * stride) + column;
      *pixel = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
  cairo_surface_mark_dirty(image);
  // Keeps the clip, the shift and the scale to the picture alone; after the restore, coordinates
  // are the figure's again, as the white layer below needs.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // Scales each direction on its own, so the picture fills the frame exactly whatever its pixel
  // size. This comes before the source is set, because cairo fixes a source to the coordinates in
  // force at that moment.
  cairo_scale(cr, w / picture.width, h / picture.height);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
  // White at 72 % over the picture, leaving a bit more than a quarter of its contrast.
  SetColor(cr, {1, 1, 1, 0.72});
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void DrawGaze(cairo_t* cr, double w, double h, const Session& s, const Analysis& a, const std::optional<MoviePicture>& picture) {
  const GazeHeatMap& map = a.heatMap;
  // Degrees the same size both ways: a 360 picture twice as wide as high, a 180 one square.
  const double mapH = std::min((w - 190) / 2, h - 42);
  // At 720 x 250 the height is the smaller of 265 and 208, so 208, and the width 416, or 208 for a
  // half sphere. The 190 taken off the width leaves room for the column of text and bars on the
  // right.
  const double mapW = map.halfSphere ? mapH : 2 * mapH;
  const double x0 = 28, y0 = 12;
  // The picture's frame: a muted backdrop, cells, the grid every 30 degrees.
  SetColor(cr, {0.93, 0.94, 0.96});
  cairo_rectangle(cr, x0, y0, mapW, mapH);
  cairo_fill(cr);
  if (picture) DrawPicture(cr, *picture, x0, y0, mapW, mapH);
  // Colours are relative to the fullest cell, not to the whole time, so two sessions' maps cannot
  // be compared by colour alone.
  const double largest = *std::max_element(map.share.begin(), map.share.end());
  const double cw = mapW / GazeHeatMap::kColumns, ch = mapH / GazeHeatMap::kRows;
  for (int r = 0; r < GazeHeatMap::kRows; ++r)
    for (int c = 0; c < GazeHeatMap::kColumns; ++c) {
      const double share = map.at(r, c);
      // Leaves untouched cells showing the backdrop or the picture. It also keeps the division
      // below from 0 / 0 when the map is empty and the largest share is 0.
      if (share <= 0) continue;
      // The square root lifts small shares: a cell with a hundredth of the largest gets 0.1 on the
      // colour scale instead of 0.01.
      SetColor(cr, Heat(std::sqrt(share / largest)));
      // Each cell is drawn a hair too large, so that no thin seams show between neighbours.
      cairo_rectangle(cr, x0 + c * cw, y0 + r * ch, cw + 0.05, ch + 0.05);
      cairo_fill(cr);
    }
  cairo_set_line_width(cr, 0.5);
  SetFont(cr, 7.5);
  const double span = map.halfSphere ? 180 : 360;
  // Both edges get a line: 13 for a full circle, 7 for a half sphere.
  for (int i = 0; i <= static_cast<int>(span / 30); ++i) {
    // Line i lies i x 30 degrees from the left edge. On a 360 picture i = 3 is a quarter of the
    // way across and is labelled (-180 + 90 + 360) % 360 = 270; the added 360 keeps the remainder
    // from going negative.
    const double x = x0 + mapW * i * 30 / span;
    SetColor(cr, {0.55, 0.58, 0.64, 0.6});
    cairo_move_to(cr, x, y0);
    cairo_line_to(cr, x, y0 + mapH);
    cairo_stroke(cr);
    // Heading of the picture's column: its centre is straight ahead (0), right is 90.
    const int heading = static_cast<int>(std::lround(-span / 2 + i * 30 + 360)) % 360;
    SetColor(cr, palette::kText);
    DrawText(cr, x, y0 + mapH + 10, fmt::format("{}°", heading), Align::Center);
  }
  for (int lat = -60; lat <= 60; lat += 30) {
    // Latitude 90 is the top edge and -90 the bottom, so the line for 60 lies a sixth of the way
    // down.
    const double y = y0 + mapH * (90 - lat) / 180;
    SetColor(cr, {0.55, 0.58, 0.64, 0.6});
    cairo_move_to(cr, x0, y);
    cairo_line_to(cr, x0 + mapW, y);
    cairo_stroke(cr);
    SetColor(cr, palette::kText);
    DrawText(cr, x0 - 3, y + 3, fmt::format("{:+}°", lat), Align::Right);
  }
  SetFont(cr, 8, true);
  // Positions are fractions of the map's width. On the full circle both edges are the same
  // heading, so BACK stands at each end.
  const std::vector<std::pair<double, const char*>> names =
      map.halfSphere ? std::vector<std::pair<double, const char*>>{{0, "LEFT"}, {0.5, "FRONT"}, {1, "RIGHT"}}
                     : std::vector<std::pair<double, const char*>>{
                           {0, "BACK"}, {0.25, "LEFT"}, {0.5, "FRONT"}, {0.75, "RIGHT"}, {1, "BACK"}};
  SetColor(cr, palette::kText);
  // The names at the two edges are aligned inwards, so they stay within the map's width.
  for (const auto& [f, name] : names)
    DrawText(cr, x0 + mapW * f, y0 + mapH + 20, name, f <= 0 ? Align::Left : f >= 1 ? Align::Right : Align::Center);
  // The outline comes after the cells and grid lines, which would otherwise paint over it.
  SetColor(cr, palette::kText);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, x0, y0, mapW, mapH);
  cairo_stroke(cr);
  if (map.samples == 0) {
    SetFont(cr, 9);
    DrawText(cr, x0 + mapW / 2, y0 + mapH / 2, "no head or gaze recorded in this session", Align::Center);
  }

  // Beside it: what the map is made of and the areas of interest.
  const double bx = x0 + mapW + 18;
  // The running position of the column on the right: each entry moves it down by its own height,
  // so the order of the statements is the order on the page.
  double y = y0 + 8;
  SetFont(cr, 9, true);
  SetColor(cr, palette::kText);
  DrawText(cr, bx, y, "Time on each target");
  y += 16;
  // Draws the name, a grey track of 120 units and the filled part over it, then moves the shared
  // `y` down by 26. `share` is a fraction: 0.25 fills 30 units and reads "25 %".
  const auto bar = [&](const char* name, double share, const Color& color) {
    SetFont(cr, 8);
    SetColor(cr, palette::kText);
    DrawText(cr, bx, y, name);
    SetColor(cr, palette::kGrid);
    cairo_rectangle(cr, bx, y + 3, 120, 7);
    cairo_fill(cr);
    SetColor(cr, color);
    cairo_rectangle(cr, bx, y + 3, 120 * share, 7);
    cairo_fill(cr);
    SetColor(cr, palette::kText);
    DrawText(cr, bx + 124, y + 10, fmt::format("{:.0f} %", share * 100));
    y += 26;
  };
  // Without evaluated records the shares have no basis, so a note replaces the bars; three bars at
  // 0 % would look like a result.
  if (a.aoi.evaluated > 0) {
    bar("breathing guide", a.aoi.breathingGuide, palette::kRelay);
    bar("session video", a.aoi.sessionVideo, palette::kSkin);
    bar("elsewhere (the movie)", a.aoi.elsewhere, palette::kMarker);
  } else {
    SetFont(cr, 8);
    DrawText(cr, bx, y, "no gaze targets recorded");
    y += 20;
  }
  SetFont(cr, 7.5);
  SetColor(cr, palette::kMarker);
  DrawText(cr, bx, y, fmt::format("{} of {} records with gaze", a.aoi.evaluated, a.aoi.records));
  y += 11;
  DrawText(cr, bx, y, map.fromGaze ? "map: combined gaze" : "map: head direction (no eye data)");
  y += 11;
  const SessionMovie& movie = s.movie;
  if (!map.movieFormat.empty()) {
    // The requested movie is named only where it differs from the format found.
    DrawText(cr, bx, y, fmt::format("movie: {}{}", map.movieFormat,
                                    movie.requested != map.movieFormat ? " (asked for: " + movie.requested + ")" : ""));
    y += 11;
  }
  // The first case that fits wins: a picture that was found settles it, then an unknown format,
  // then a flat movie, and what remains is a known format whose picture is absent.
  DrawText(cr, bx, y, picture                               ? "under it: the movie's first picture"
                      : map.movieFormat.empty()             ? "movie not found: drawn as a 360 picture"
                      : map.movieFormat.starts_with("flat") ? "a flat movie, on a screen ahead"
                                                            : "the movie's picture was not found");
  y += 11;
  // Looks that fall outside a half sphere have no cell to appear in, so their share is given in
  // words.
  if (map.halfSphere) DrawText(cr, bx, y, fmt::format("{:.0f} % behind the 180° picture", map.outsidePicture * 100));
  // The colour scale.
  y = y0 + mapH - 10;
  // 60 strips, 2 units apart, make up the 120 units of the bars above. Dividing by 59 lets the
  // last strip reach exactly 1, the colour of the fullest cell. The scale hangs from the map's
  // bottom edge, not from the running `y`.
  for (int i = 0; i < 60; ++i) {
    SetColor(cr, Heat(i / 59.0));
    cairo_rectangle(cr, bx + i * 2, y, 2.1, 7);
    cairo_fill(cr);
  }
  SetColor(cr, palette::kText);
  DrawText(cr, bx, y - 3, "less");
  DrawText(cr, bx + 120, y - 3, "most time", Align::Right);
}

// Why the luminance panel has no line for the cell looked at, or empty when it has one.
std::string NoLookedAtLine(const Analysis& a, bool hasLine) {
  const GazeHeatMap& map = a.heatMap;
  // The order of the tests matters: each rules out one cause, and the final sentence is only what
  // is left after all of them. A new reason has to be tested before that last return.
  if (hasLine) return "";
  if (map.samples == 0) return "no head or gaze recorded: the cell looked at is not known";
  if (map.movieFormat.empty()) return "the movie's format is not known: the cell looked at is not shown";
  if (map.movieFormat.starts_with("flat")) return "a flat movie on a screen: the cell looked at is not shown";
  // An underscore in the format's name is taken as the sign of a stereo movie.
  if (map.movieFormat.find('_') != std::string::npos) return "a stereo movie packs two pictures into the grid: the cell looked at is not shown";
  return "the person looked behind the picture throughout";
}

void DrawPupil(cairo_t* cr, double w, double h, const Session& s, const Analysis& a) {
  // The three readings of an entry can be absent independently, so the lists may differ in length
  // and each value carries its own time.
  std::vector<TimedValue> pupil, picture, atGaze;
  for (const auto& p : a.pupil) {
    if (p.pupilMm) pupil.push_back({p.t, *p.pupilMm});
    if (p.pictureLuma) picture.push_back({p.t, *p.pictureLuma});
    if (p.lumaAtGaze) atGaze.push_back({p.t, *p.lumaAtGaze});
  }
  {
    Chart chart(cr, 0, 0, w, h / 2, SessionRange(s), Range::Of(Values(pupil), 0.08, 1));
    chart.Frame("pupil (mm)", false);
    chart.Markers(Markers(a));
    if (pupil.empty()) chart.Empty("no pupil size recorded in this session");
    // The entries are one per second, so a pause of more than 3 s breaks the line.
    chart.Line(pupil, palette::kPupil, 1.3, 3);
  }
  // Serves only the legend here; the lines are drawn one by one further down with widths of their
  // own, so a change of colour has to be made in both places.
  const std::vector<Series> series{{picture, palette::kLuma, "whole picture", 3},
                                   {atGaze, palette::kPerfusion, "where the person looked", 3}};
  // One range for both lines, so that the looked-at cell can be read against the whole picture.
  std::vector<double> all = Values(picture);
  for (double v : Values(atGaze)) all.push_back(v);
  const auto legend = LegendOf(series);
  Chart chart(cr, 0, h / 2, w, h / 2, SessionRange(s), Range::Of(all, 0.08, 40), !legend.empty());
  chart.Frame("luminance (0-255)", true);
  if (all.empty()) chart.Empty("no picture brightness recorded in this session");
  chart.Line(picture, palette::kLuma, 1.3, 3);
  chart.Line(atGaze, palette::kPerfusion, 1.0, 3);
  if (!legend.empty()) chart.Legend(legend);
  // Explains a missing second line only when the chart shows something; an entirely empty one
  // already has its own message.
  if (const std::string note = NoLookedAtLine(a, !atGaze.empty()); !all.empty() && !note.empty()) {
    SetFont(cr, 7.5);
    SetColor(cr, palette::kMarker);
    DrawText(cr, chart.left() + 4, chart.top() + chart.height() - 5, note);
  }
}

}  // namespace

std::vector<Figure> ReportFigures(const Session& session, const Analysis& analysis,
                                  const std::optional<MoviePicture>& picture) {
  // Adapts a drawing function to the callback's form. `draw` is captured by value because it is a
  // parameter of this lambda and would be gone by the time the figure is drawn.
  const auto bind = [&](auto draw) {
    return [&session, &analysis, draw](cairo_t* cr, double w, double h) { draw(cr, w, h, session, analysis); };
  };
  std::vector<Figure> figures;
  // The two numbers are the figure's width and height; the drawing functions lay themselves out
  // from the size they are handed.
  figures.push_back({"signals", "Signals over the session",
                     "Heart rate, LF/HF (the relay's values and recomputed from the beat intervals), skin conductance, "
                     "blood oxygen and perfusion over the session (minutes:seconds from its start); dashed lines mark "
                     "the session's phases.",
                     720, 480, bind(DrawSignals)});
  figures.push_back({"pacer", "The breathing pacer and the heart",
                     "Top: the heart rate beat by beat over two minutes of the breathing guide, inhales shaded. Middle: "
                     "the heart-rate swing of each breath (highest minus lowest beat within it). Bottom: the heart "
                     "rate's oscillation at the paced breathing frequency, minute by minute: its amplitude and where in "
                     "the breath it peaks (0° = start of inhale, 180° = half a breath later).",
                     720, 390, bind(DrawPacer)});
  // Has a lambda of its own because it needs the movie's picture as well, which `bind` does not
  // pass on.
  figures.push_back({"gaze", "Where the person looked",
                     "Time spent on each part of the movie's picture (latitude-longitude, the picture's centre straight "
                     "ahead, as the sky shows it), from head pose and gaze; beside it the share of the gaze on the "
                     "breathing guide and the session video.",
                     720, 250, [&session, &analysis, &picture](cairo_t* cr, double w, double h) {
                       DrawGaze(cr, w, h, session, analysis, picture);
                     }});
  figures.push_back({"pupil", "Pupil size and picture brightness",
                     "Pupil diameter (mean of both eyes, per second) against the brightness of the movie's picture "
                     "(its 8 x 8 luminance grid: the whole picture, and the cell the person looked at).",
                     720, 260, bind(DrawPupil)});
  return figures;
}

}  // namespace vantrel::report
