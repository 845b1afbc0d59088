/*
 * Turns a loaded session and its analysis into the report, either as one HTML string or as a PDF
 * drawn page by page. Both forms take their summary rows, phases, notes, movie picture and figures
 * from the same helpers, so a change there shows in both. A figure is a draw callback: the HTML
 * path runs it on an in-memory SVG surface and inlines the markup, the PDF path runs it scaled on
 * a page of its own. No state is kept between calls, and a cairo surface left in an error state
 * ends in a ReportError.
 */
#include "report/session_report.hpp"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "report/figures.hpp"
#include "report/plot.hpp"
#include "vorn/core/markup_text.hpp"

namespace vantrel::report {
namespace {

using vorn::EscapeMarkup;

constexpr std::string_view kNone = "–";

// `format` is parsed at run time and only when a value is present, so a malformed one throws from
// fmt instead of failing to compile.
std::string Or(const std::optional<double>& v, std::string_view format) {
  return v ? fmt::format(fmt::runtime(format), *v) : std::string(kNone);
}

std::string StartText(const Session& s) {
  const auto start = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(s.startEpochMs));
  return fmt::format("{:%Y-%m-%d %H:%M:%S} UTC", std::chrono::floor<std::chrono::seconds>(start));
}

// The percentage is relative to `first`: 2.00 and 1.50 give "2.00 → 1.50 (-25 %)". It is left out
// when `first` is zero or negative, where dividing would fail or mislead.
std::string Change(const std::optional<double>& first, const std::optional<double>& last) {
  if (!first || !last) return std::string(kNone);
  std::string text = fmt::format("{:.2f} → {:.2f}", *first, *last);
  if (*first > 0) text += fmt::format(" ({:+.0f} %)", 100 * (*last - *first) / *first);
  return text;
}

// Write callback for cairo, with the target string as `closure`. Cairo may deliver the document in
// several pieces, so each call appends.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A figure as an SVG element for inlining: without the XML declaration, and with every id
// (glyphs, clips, patterns) made unique in the page, since cairo numbers them from 1 in every
// SVG it writes and a page holds several.
std::string FigureSvg(const Figure& figure) {
  // Declared before the surface because cairo writes through its address until the surface is
  // finished.
  std::string svg;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(AppendToString, &svg, figure.width, figure.height);
  cairo_t* cr = cairo_create(surface);
  figure.draw(cr, figure.width, figure.height);
  cairo_destroy(cr);
  // Finishing flushes the rest of the document into `svg`, so it has to come before the status
  // check and before `svg` is read. The status in turn must be fetched before the surface is
  // destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw ReportError(fmt::format("cannot draw {}: {}", figure.id, cairo_status_to_string(status)));
  // An XML declaration may stand only at the very start of a document, not inside a page. Without
  // a newline, npos + 1 wraps to 0 and nothing is erased.
  if (svg.starts_with("<?xml")) svg.erase(0, svg.find('\n') + 1);
  // Figure ids must differ from each other for this prefix to separate them. With the id "hr",
  // id="clip1" becomes id="hr-clip1" and url(#clip1) becomes url(#hr-clip1), so the reference
  // still finds its definition.
  const std::string prefix = figure.id + "-";
  std::string out;
  out.reserve(svg.size() + svg.size() / 20);
  for (std::size_t i = 0; i < svg.size();) {
    bool replaced = false;
    // One key for definitions and two for references. As every position is tested, the href key
    // also matches inside xlink:href.
    for (std::string_view key : {std::string_view("id=\""), std::string_view("href=\"#"), std::string_view("url(#")}) {
      if (svg.compare(i, key.size(), key) == 0) {
        out.append(key);
        out += prefix;
        i += key.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += svg[i++];
  }
  // Scales with the page instead of keeping its size in points.
  const auto root = out.find("<svg");
  // Offset 4 is just behind "<svg", ahead of the attributes cairo wrote. The class ties the
  // element to the page's svg.figure rule, which sets its width to 100%.
  if (root != std::string::npos) out.insert(root + 4, R"( class="figure" role="img" aria-label=")" + EscapeMarkup(figure.title) + "\"");
  return out;
}

std::vector<std::pair<double, std::string>> PhaseRows(const Analysis& a) {
  std::vector<std::pair<double, std::string>> rows;
  for (const Phase& p : a.phases) rows.emplace_back(p.t, p.label);
  return rows;
}

// An unknown format is an empty string and fails both prefix tests, so it gives no picture either.
std::optional<MoviePicture> Picture(const Session& s) {
  const SessionMovie& movie = s.movie;
  // A flat movie plays on a screen, not around the person: its picture does not lie under a
  // map of directions.
  if (movie.source.empty() || !(movie.format.starts_with("360") || movie.format.starts_with("180"))) return std::nullopt;
  const auto [width, height] = HeatMapPictureSize(movie.format.starts_with("180"));
  return DecodeMoviePicture(movie.source, movie.format, width, height);
}

// The timing note is added unconditionally, so the list is never empty.
std::vector<std::string> Notes(const Session& s, const Analysis& a) {
  std::vector<std::string> notes;
  notes.push_back(s.relay.senderTimed
                      ? "Relay samples are timed by the relay's own sample clock, carried onto the session clock."
                      : "Relay samples are timed by their arrival.");
  // One interval reads "1 beat interval timed ... is left out", three read "3 beat intervals timed
  // ... are left out".
  if (a.beatsBeforeStart > 0)
    notes.push_back(fmt::format("{} beat interval{} timed before the session's start (carried by its first interval "
                                "message) {} left out.",
                                a.beatsBeforeStart, a.beatsBeforeStart == 1 ? "" : "s", a.beatsBeforeStart == 1 ? "is" : "are"));
  for (const auto& p : s.problems) notes.push_back("Could not read: " + p);
  return notes;
}

// Words of `text` wrapped to `width` at the current font.
std::vector<std::string> Wrap(cairo_t* cr, std::string_view text, double width) {
  // Widths are measured with the font set on `cr`, so callers must set the font before wrapping
  // and draw the lines with the same one.
  std::vector<std::string> lines;
  std::string line;
  std::istringstream words{std::string(text)};
  // Extraction splits at whitespace, so line breaks and runs of spaces in the text collapse to
  // single spaces.
  for (std::string word; words >> word;) {
    const std::string candidate = line.empty() ? word : line + " " + word;
    cairo_text_extents_t e;
    cairo_text_extents(cr, candidate.c_str(), &e);
    // A single word wider than `width` is kept whole on its own line; the test for an empty line
    // stops a blank one being pushed before it.
    if (e.x_advance > width && !line.empty()) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Labels and values are plain text; the HTML page escapes them when it writes the table.
std::vector<std::pair<std::string, std::string>> SummaryRows(const Session& s, const Analysis& a) {
  const Summary& m = a.summary;
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("Start", StartText(s));
  rows.emplace_back("Duration", ClockText(m.durationSeconds) + fmt::format(" ({:.0f} s)", m.durationSeconds));
  // The mean alone decides whether the row has figures, so an analysis that sets hrMean must set
  // hrMin and hrMax as well.
  rows.emplace_back("Heart rate mean / min / max",
                    m.hrMean ? fmt::format("{:.1f} / {:.0f} / {:.0f} bpm", *m.hrMean, *m.hrMin, *m.hrMax) : std::string(kNone));
  rows.emplace_back("Beat intervals", fmt::format("{}", m.beats));
  rows.emplace_back("RMSSD", Or(m.rmssdMs, "{:.1f} ms"));
  rows.emplace_back("SDNN", Or(m.sdnnMs, "{:.1f} ms"));
  rows.emplace_back("pNN50", Or(m.pnn50Percent, "{:.1f} %"));
  rows.emplace_back("LF/HF, first → last third (relay)", Change(m.lfHfFirst, m.lfHfLast));
  rows.emplace_back("LF/HF, first → last third (recomputed)", Change(m.lfHfRecomputedFirst, m.lfHfRecomputedLast));
  rows.emplace_back("Paced breathing", m.pacedBreathsPerMinute
                                           ? fmt::format("{:.1f} breaths/min, {} cycles", *m.pacedBreathsPerMinute, m.breathingCycles)
                                           : std::string(kNone));
  rows.emplace_back("Heart-rate swing per breath (mean)", Or(m.meanHrSwing, "{:.1f} bpm"));
  rows.emplace_back("Oscillation at the pace (mean amplitude)", Or(m.meanOscillationBpm, "±{:.1f} bpm"));
  // The shares are fractions, so 0.25 prints as "25 %". Without evaluated records a dash is shown
  // rather than a misleading 0 %.
  rows.emplace_back("Gaze on breathing guide / session video",
                    a.aoi.evaluated > 0 ? fmt::format("{:.0f} % / {:.0f} %", 100 * a.aoi.breathingGuide, 100 * a.aoi.sessionVideo)
                                        : std::string(kNone));
  rows.emplace_back("Telemetry records (valid gaze)",
                    fmt::format("{}{}", m.telemetryRecords,
                                m.validGazeShare ? fmt::format(" ({:.0f} %)", 100 * *m.validGazeShare) : std::string()));
  rows.emplace_back("Skipped telemetry ticks", fmt::format("{}", m.skippedTicks));
  rows.emplace_back("Relay messages", fmt::format("{} ({} with errors)", m.relayMessages, m.relayErrorMessages));
  rows.emplace_back("Relay errors / reconnects", fmt::format("{} / {}", m.relayErrors, m.relayReconnects));
  if (!m.lastRelayError.empty()) rows.emplace_back("Last relay error", m.lastRelayError);
  return rows;
}

std::string SessionReportHtml(const Session& s, const Analysis& a) {
  std::string html;
  auto out = std::back_inserter(html);
  // This is an fmt format string, so the braces of the style rules are doubled. `out` appends to
  // `html`, which is why it can be mixed freely with += below.
  fmt::format_to(out, R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Session report {}</title>
<style>
body {{ font-family: "Liberation Sans", Arial, Helvetica, sans-serif; color: #21262e; margin: 2em auto; max-width: 980px; padding: 0 1em; }}
h1 {{ font-size: 1.6em; margin-bottom: 0.2em; }}
h2 {{ font-size: 1.2em; margin-top: 1.8em; border-bottom: 1px solid #dde1e7; padding-bottom: 0.2em; }}
.meta, .caption {{ color: #5a5f6b; }}
table {{ border-collapse: collapse; }}
td, th {{ padding: 0.25em 1.2em 0.25em 0; text-align: left; vertical-align: top; }}
td.value {{ font-variant-numeric: tabular-nums; font-weight: bold; }}
svg.figure {{ width: 100%; height: auto; display: block; }}
nav a {{ margin-right: 1em; }}
</style>
</head>
<body>
<h1>Session report</h1>
<p class="meta">{} · {} · data directory <code>{}</code>{}</p>
<nav><a href="#summary">Summary</a>)",
                 EscapeMarkup(StartText(s)), EscapeMarkup(StartText(s)), EscapeMarkup(ClockText(s.durationSeconds)),
                 EscapeMarkup(s.dataDirectory.filename().string()),
                 s.sessionsInDirectory > 1 ? fmt::format(" · session {} of {}", s.number, s.sessionsInDirectory) : "");
  // The figures are listed before the navigation is closed because it links to each of them; their
  // drawing waits until FigureSvg. A figure's id is both link target and section id, so it must
  // not be "summary" or "notes".
  const auto picture = Picture(s);
  const auto figures = ReportFigures(s, a, picture);
  for (const Figure& f : figures) fmt::format_to(out, R"(<a href="#{}">{}</a>)", f.id, EscapeMarkup(f.title));
  html += "</nav>\n<section id=\"summary\">\n<h2>Summary</h2>\n<table>\n";
  for (const auto& [label, value] : SummaryRows(s, a))
    fmt::format_to(out, "<tr><td>{}</td><td class=\"value\">{}</td></tr>\n", EscapeMarkup(label), EscapeMarkup(value));
  html += "</table>\n<h2>Phases</h2>\n<table>\n";
  for (const auto& [t, label] : PhaseRows(a))
    fmt::format_to(out, "<tr><td>{}</td><td>{}</td></tr>\n", ClockText(t), EscapeMarkup(label));
  html += "</table>\n</section>\n";
  for (const Figure& f : figures)
    fmt::format_to(out, "<section id=\"{}\">\n<h2>{}</h2>\n<p class=\"caption\">{}</p>\n{}</section>\n", f.id,
                   EscapeMarkup(f.title), EscapeMarkup(f.caption), FigureSvg(f));
  html += "<section id=\"notes\">\n<h2>Notes</h2>\n<ul>\n";
  for (const auto& note : Notes(s, a)) fmt::format_to(out, "<li>{}</li>\n", EscapeMarkup(note));
  html += "</ul>\n</section>\n</body>\n</html>\n";
  return html;
}

void WriteSessionReportHtml(const Session& s, const Analysis& a, const std::filesystem::path& file) {
  // Built completely before the file is opened, so a figure that fails to draw leaves an existing
  // report untouched.
  const std::string html = SessionReportHtml(s, a);
  std::ofstream out(file, std::ios::binary);
  out << html;
  // Closing flushes the buffer, so the one check after it covers a failed open, write or flush.
  out.close();
  if (!out) throw ReportError("cannot write " + file.string());
}

void WriteSessionReportPdf(const Session& s, const Analysis& a, const std::filesystem::path& file) {
  // A4 landscape.
  constexpr double kWidth = 842, kHeight = 595, kMargin = 40;
  // Cairo returns a surface in an error state rather than null when it cannot open the file.
  // Drawing on it has no effect, and the status check at the end reports it.
  cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, ("Session report " + StartText(s)).c_str());

  // First page: the summary and the phases.
  SetColor(cr, palette::kText);
  SetFont(cr, 18, true);
  DrawText(cr, kMargin, kMargin + 10, "Session report");
  SetFont(cr, 9);
  SetColor(cr, palette::kMarker);
  DrawText(cr, kMargin, kMargin + 26,
           fmt::format("{} · {} · data directory {}{}", StartText(s), ClockText(s.durationSeconds),
                       s.dataDirectory.filename().string(),
                       s.sessionsInDirectory > 1 ? fmt::format(" · session {} of {}", s.number, s.sessionsInDirectory) : ""));
  double y = kMargin + 52;
  SetColor(cr, palette::kText);
  SetFont(cr, 12, true);
  DrawText(cr, kMargin, y, "Summary");
  y += 16;
  // No limit is needed here: the full 18 rows take `y` from 108 to 360 on a page 595 high.
  for (const auto& [label, value] : SummaryRows(s, a)) {
    SetFont(cr, 9.5);
    DrawText(cr, kMargin, y, label);
    SetFont(cr, 9.5, true);
    DrawText(cr, kMargin + 230, y, value);
    y += 14;
  }
  double py = kMargin + 52;
  const double px = kMargin + 520;
  SetFont(cr, 12, true);
  DrawText(cr, px, py, "Phases");
  py += 16;
  for (const auto& [t, label] : PhaseRows(a)) {
    // Baselines run from 108 in steps of 14 up to 555, so 32 phases fit and later ones are not
    // drawn; the HTML page lists them all.
    if (py > kHeight - kMargin) break;
    SetFont(cr, 9.5);
    DrawText(cr, px, py, ClockText(t));
    DrawText(cr, px + 50, py, label);
    py += 14;
  }
  y += 10;
  SetFont(cr, 8);
  SetColor(cr, palette::kMarker);
  for (const auto& note : Notes(s, a))
    for (const auto& line : Wrap(cr, note, kWidth - 2 * kMargin)) {
      // This leaves only the inner loop, but `y` never shrinks, so the remaining notes stop at the
      // same test.
      if (y > kHeight - kMargin / 2) break;
      DrawText(cr, kMargin, y, line);
      y += 11;
    }
  cairo_show_page(cr);

  const auto picture = Picture(s);
  for (const Figure& f : ReportFigures(s, a, picture)) {
    SetColor(cr, palette::kText);
    SetFont(cr, 13, true);
    DrawText(cr, kMargin, kMargin - 8, f.title);
    SetFont(cr, 8.5);
    SetColor(cr, palette::kMarker);
    double cy = kMargin + 6;
    for (const auto& line : Wrap(cr, f.caption, kWidth - 2 * kMargin)) {
      DrawText(cr, kMargin, cy, line);
      cy += 11;
    }
    // Scaled down when the page cannot hold it at its size.
    const double room = kHeight - cy - 12;
    // One factor for both axes keeps the proportions, and 1.0 prevents enlarging. With one caption
    // line `room` is 595 - 57 - 12 = 526, so a 900 x 700 figure gets min(1, 762/900, 526/700),
    // about 0.75.
    const double scale = std::min({1.0, (kWidth - 2 * kMargin) / f.width, room / f.height});
    // Keeps the figure's offset and scale off the next page's title. Translating before scaling
    // leaves the offset in page points.
    cairo_save(cr);
    cairo_translate(cr, kMargin, cy + 4);
    cairo_scale(cr, scale, scale);
    f.draw(cr, f.width, f.height);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // The end of the PDF is written here, so write errors can still appear now; the status is read
  // only afterwards.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw ReportError(fmt::format("cannot write {}: {}", file.string(), cairo_status_to_string(status)));
}

}  // namespace vantrel::report
