/*
 * Turns a loaded session into a small table that compares a baseline with the training after it.
 * The template decides which pages and rows appear and supplies their wording, while Value()
 * computes each row's figure once for each of the two spans. Rows with an unknown measure drop
 * out, and so do pages left without rows. The beats are derived once up front and shared by all
 * rows.
 */
#include "report/review_report.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <boost/json.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include "report/analysis.hpp"
#include "report/plot.hpp"
#include "vorn/core/json_writer.hpp"

namespace vantrel::report {
namespace {

namespace json = boost::json;

// What the shipped reports write where there is no value.
constexpr std::string_view kNoValue = "--";
constexpr double kBaselineSeconds = 60;

// Half-open, so a sample on the border between baseline and training counts for the training
// alone.
struct Span {
  double from = 0, to = 0;
  bool Holds(double t) const { return t >= from && t < to; }
};

std::vector<double> ValuesIn(const std::vector<TimedValue>& series, Span span) {
  std::vector<double> values;
  for (const TimedValue& v : series)
    if (span.Holds(v.t)) values.push_back(v.value);
  return values;
}

// The format must suit a double. It is checked at run time, so a bad one throws rather than
// failing to compile.
std::string Text(std::optional<double> value, std::string_view format) {
  return value ? fmt::format(fmt::runtime(format), *value) : std::string(kNoValue);
}

// A measure's value over one part of the session, as the card shows it.
std::optional<std::string> Value(std::string_view measure, const Session& session, const std::vector<Beat>& beats,
                                 Span span) {
  // Every sample weighs the same in the mean, however far apart they came: 72, 74 and 79 give "75
  // bpm".
  const auto heart = ValuesIn(session.relay.heartRate, span);
  if (measure == "heart_rate") {
    if (heart.empty()) return std::string(kNoValue);
    double sum = 0;
    for (double v : heart) sum += v;
    return Text(sum / static_cast<double>(heart.size()), "{:.0f} bpm");
  }
  if (measure == "lowest_heart_rate")
    return heart.empty() ? std::string(kNoValue) : Text(*std::min_element(heart.begin(), heart.end()), "{:.0f} bpm");
  if (measure == "rmssd") {
    const auto inSpan = BeatsBetween(beats, span.from, span.to);
    // Two successive differences at least.
    if (inSpan.size() < 3) return std::string(kNoValue);
    return Text(relay::simulator::AnalyseBeats(inSpan).rmssdMs, "{:.0f} ms");
  }
  if (measure == "lf_hf") {
    // Averages the epoch values that fall in the span; the separate series of total values is not
    // used here.
    const auto lfHf = ValuesIn(session.relay.lfHfEpoch, span);
    if (lfHf.empty()) return std::string(kNoValue);
    double sum = 0;
    for (double v : lfHf) sum += v;
    return Text(sum / static_cast<double>(lfHf.size()), "{:.1f}");
  }
  // No value at all means the measure is unknown, while "--" means it is known but has no data in
  // this span. The caller drops the row only in the first case.
  return std::nullopt;
}

std::string String(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

std::string SessionReviewReport(const Session& session, std::string_view templateJson) {
  json::error_code ec;
  const json::value parsed = json::parse(templateJson, ec);
  if (ec || !parsed.is_object()) throw ReviewTemplateError("the report template is not a JSON object");
  const json::object& wording = parsed.as_object();

  const double end = session.durationSeconds;
  // A 600 s session gets a 60 s baseline, a 90 s session one of 30 s, so the training keeps at
  // least two thirds.
  const Span baseline{0, std::min(kBaselineSeconds, end / 3)};
  // The tiny extra lets the half-open span hold a sample that lies exactly at the session's end.
  const Span training{baseline.to, end + 1e-9};
  const std::vector<Beat> beats = SessionBeats(session);

  json::object report;
  for (std::string_view key : {"title", "scoreLabel", "noScore", "baselineLabel", "trainingLabel", "next", "done"})
    report[key] = String(wording, key);
  report["score"] = -1;  // no measure of the breathing practice to score it by
  // Spans with an ASCII hyphen: right-to-left display keeps "0:00-1:00" together and in order.
  const std::string note = fmt::format("{}: {}-{} · {}: {}-{}", String(wording, "baselineLabel"), ClockText(baseline.from),
                                       ClockText(baseline.to), String(wording, "trainingLabel"), ClockText(training.from),
                                       ClockText(end));
  const auto start = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(session.startEpochMs));
  // Rounded down to the minute: a start at 10:15:59 reads 10:15.
  report["footer"] = fmt::format("{:%Y-%m-%d %H:%M} UTC", std::chrono::floor<std::chrono::minutes>(start));

  json::array pages;
  if (const json::value* templatePages = wording.if_contains("pages"); templatePages && templatePages->is_array())
    for (const json::value& page : templatePages->as_array()) {
      if (!page.is_object()) continue;
      json::array rows;
      if (const json::value* templateRows = page.as_object().if_contains("rows"); templateRows && templateRows->is_array())
        for (const json::value& row : templateRows->as_array()) {
          if (!row.is_object()) continue;
          const std::string measure = String(row.as_object(), "measure");
          const auto before = Value(measure, session, beats, baseline);
          // Whether a measure is known does not depend on the span, so once this test passes the
          // training value below can be dereferenced.
          if (!before) continue;
          rows.push_back(json::object{{"label", String(row.as_object(), "label")},
                                      {"baseline", *before},
                                      {"training", *Value(measure, session, beats, training)}});
        }
      // A page whose rows all dropped out is left off the card, as is one without a rows array.
      if (rows.empty()) continue;
      pages.push_back(json::object{{"title", String(page.as_object(), "title")}, {"note", note}, {"rows", std::move(rows)}});
    }
  report["pages"] = std::move(pages);
  return vorn::JsonText(report);
}

}  // namespace vantrel::report
