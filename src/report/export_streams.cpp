/*
 * Turns one session and its analysis into the single model the export writers read: streams of
 * timed samples, text markers and the list of beats. BuildExportData gathers the signals into
 * candidate streams, drops those without samples, then collects markers from three sources and
 * sorts them by time. The rate functions work on bare lists of times and all build on the forward
 * steps between neighbours, so repeated stamps drop out in one place. WriteRr is the simplest
 * export and needs only the beats.
 */
#include "report/export_streams.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "vorn/core/json_writer.hpp"

namespace vantrel::report {
namespace {

// Stands for a cell with nothing recorded: the CSV writer leaves it empty, the EDF writer holds
// the previous value across it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ExportStream Single(std::string name, std::string type, std::string label, std::string unit,
                    const std::vector<TimedValue>& values) {
  // The rate starts at 0 and is set after the loop, because it is judged from the complete list of
  // times.
  ExportStream s{std::move(name), std::move(type), 0, {{std::move(label), std::move(unit)}}, {}, {}};
  for (const TimedValue& v : values) {
    s.times.push_back(v.t);
    s.values.push_back(v.value);
  }
  s.nominalRate = NominalRate(s.times);
  return s;
}

std::string PhaseName(int phase) {
  switch (phase) {
    case 0: return "inhale";
    case 1: return "hold_after_inhale";
    case 2: return "exhale";
    case 3: return "hold_after_exhale";
    default: return "breathing_guide_off";
  }
}

// The spacings between distinct times.
std::vector<double> Gaps(const std::vector<double>& times) {
  std::vector<double> gaps;
  // Only a step forward counts: the times 0, 1, 1, 2 give the gaps 1 and 1.
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] > times[i - 1]) gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

// Takes the upper of the two middle values when the count is even: 1, 2, 3, 4 gives 3. The list is
// a copy because nth_element reorders it, and it must not be empty; both callers check that first.
double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace

double MeanRate(const std::vector<double>& times) {
  // A repeated stamp is one sample sent twice, not a faster rate.
  const std::size_t distinct = Gaps(times).size();
  // Spacings over the span, not samples over the span: the times 0, 1, 2 hold two spacings in 2 s,
  // so 1 Hz. Testing for none first also keeps back() and front() off an empty list and the
  // division off a zero span.
  return distinct == 0 ? 0 : static_cast<double>(distinct) / (times.back() - times.front());
}

double TypicalGap(const std::vector<double>& times) {
  const std::vector<double> gaps = Gaps(times);
  return gaps.empty() ? 0 : Median(gaps);
}

double NominalRate(const std::vector<double>& times) {
  if (times.size() < 3) return 0;
  const std::vector<double> gaps = Gaps(times);
  if (gaps.size() < 2) return 0;
  const double typical = Median(gaps);
  // Steady means within a quarter of the median, so 0.75 to 1.25 s around a median of 1 s. At
  // least nine in ten must be: of 20 spacings, two may stray.
  const auto steady = std::count_if(gaps.begin(), gaps.end(), [&](double g) { return std::abs(g - typical) <= 0.25 * typical; });
  if (static_cast<double>(steady) < 0.9 * static_cast<double>(gaps.size())) return 0;
  // The mean rate, not the typical gap's: gaps of times in whole milliseconds alternate
  // (15 and 16 ms at 64 Hz).
  return std::max(1.0, std::round(MeanRate(times)));
}

ExportData BuildExportData(const Session& session, const Analysis& analysis) {
  ExportData data;
  data.startEpochMs = session.startEpochMs;
  data.durationSeconds = session.durationSeconds;
  data.beats = analysis.beats;

  // Collects one optional field of the raw samples. A sample without it is skipped rather than
  // stored as NaN, so each signal keeps its own times and its rate is judged from those alone.
  const auto raw = [&](const char* name, const char* label, const char* unit, auto get) {
    std::vector<TimedValue> values;
    for (const RawRelaySample& r : session.relay.raw)
      if (const std::optional<double> v = get(r)) values.push_back({r.t, *v});
    return Single(name, "relay", label, unit, values);
  };
  std::vector<ExportStream> streams;
  streams.push_back(raw("pulse", "pulse", "counts", [](const RawRelaySample& r) { return r.pulse; }));
  streams.push_back(raw("skin", "skin_conductance", "uS", [](const RawRelaySample& r) { return r.skinMicroSiemens; }));
  streams.push_back(raw("focus", "focus", "percent", [](const RawRelaySample& r) { return r.focus; }));
  streams.push_back(Single("heart_rate", "relay", "heart_rate", "bpm", session.relay.heartRate));
  streams.push_back(Single("lf_hf_epoch", "relay", "lf_hf_epoch", "ratio", session.relay.lfHfEpoch));
  streams.push_back(Single("lf_hf_total", "relay", "lf_hf_total", "ratio", session.relay.lfHfTotal));
  streams.push_back(Single("spo2", "relay", "spo2", "percent", session.relay.oxygen));
  streams.push_back(Single("perfusion", "relay", "perfusion_index", "percent", session.relay.perfusion));
  {
    // Filled by hand rather than through Single, so that no nominal rate is worked out: evenly
    // spaced beats would otherwise pass for a regular signal.
    ExportStream rr{"rr_intervals", "relay", 0, {{"rr", "ms"}}, {}, {}};
    for (const Beat& b : analysis.beats) {
      rr.times.push_back(b.atSeconds);
      rr.values.push_back(b.rrMs);
    }
    streams.push_back(std::move(rr));
  }
  {
    // The loop below must push exactly twelve values per record in this channel order, since a
    // cell is found by row times channel count; one too many or too few would shift all later
    // rows. The EDF writer matches the name "telemetry" and the prefix "head_q", so a renaming has
    // to reach it too.
    ExportStream t{"telemetry", "telemetry", 0,
                   {{"head_qx", ""}, {"head_qy", ""}, {"head_qz", ""}, {"head_qw", ""},
                    {"gaze_x", ""}, {"gaze_y", ""}, {"gaze_z", ""},
                    {"sky_u", "fraction"}, {"sky_v", "fraction"},
                    {"pupil", "mm"}, {"aoi", "bits"}, {"breathing_phase", "phase"}},
                   {}, {}};
    for (const GazeRecord& r : session.telemetry.records) {
      t.times.push_back(r.t);
      // An absent rotation still fills its four cells, which keeps the row whole.
      for (int i = 0; i < 4; ++i) t.values.push_back(r.headRotation ? (*r.headRotation)[static_cast<std::size_t>(i)] : kNaN);
      for (int i = 0; i < 3; ++i) t.values.push_back(r.combinedGaze ? (*r.combinedGaze)[static_cast<std::size_t>(i)] : kNaN);
      // Where on the movie's picture the gaze (or, without eye data, the head) pointed.
      std::optional<std::pair<double, double>> uv;
      if (const auto d = LookDirection(r, analysis.heatMap.fromGaze))
        uv = SkyPictureCoordinates((*d)[0], (*d)[1], (*d)[2], kPanoramaRotationDegrees, analysis.heatMap.halfSphere);
      t.values.push_back(uv ? uv->first : kNaN);
      t.values.push_back(uv ? uv->second : kNaN);
      t.values.push_back(r.pupilMm.value_or(kNaN));
      t.values.push_back(r.aoi);
      t.values.push_back(r.breathingPhase <= 3 ? r.breathingPhase : kNaN);
    }
    streams.push_back(std::move(t));
  }
  for (auto& s : streams)
    if (s.samples() > 0) data.streams.push_back(std::move(s));

  for (const HostEvent& e : session.events) {
    // A copy, because keys are erased from it. An event with nothing beyond the four keys below
    // becomes its bare name.
    boost::json::object fields = e.fields;
    for (const char* key : {"time", "epochMs", "elapsedMs", "event"}) fields.erase(key);
    data.markers.push_back({e.t, fields.empty() ? e.name : e.name + " " + vorn::JsonText(fields)});
  }
  std::string lastStatus;
  for (const RelayStatusLine& s : session.relay.status) {
    // Only a change makes a marker: the statuses a, a, b give two.
    if (s.connectionStatus == lastStatus) continue;
    lastStatus = s.connectionStatus;
    data.markers.push_back({s.t, "relay " + s.connectionStatus});
  }
  // -1 means no record seen yet. A recording that opens with the guide off gets no marker for it,
  // but a later switch to off does: the phases 4, 0, 4 give "inhale", then "breathing_guide_off".
  int previous = -1;
  for (const GazeRecord& r : session.telemetry.records) {
    if (r.breathingPhase == previous) continue;
    if (previous >= 0 || r.breathingPhase <= 3) data.markers.push_back({r.t, PhaseName(r.breathingPhase)});
    previous = r.breathingPhase;
  }
  // The three sources were appended one after another, so the list needs sorting; a stable sort
  // keeps markers of equal time in the order events, relay, breathing.
  std::stable_sort(data.markers.begin(), data.markers.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  return data;
}

void WriteRr(const ExportData& data, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  for (const Beat& b : data.beats) out << fmt::format("{:.0f}\n", b.rrMs);
  // Closing flushes what is still buffered, so the check after it catches a late write error as
  // well as a failed open.
  out.close();
  if (!out) throw ExportError("cannot write " + file.string());
}

}  // namespace vantrel::report
