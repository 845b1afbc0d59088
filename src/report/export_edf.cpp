// EDF+ through EDFlib: every signal on a regular grid (data records of one second), the events
// and breathing phases as annotations. EDF has no irregular signals and no gaps, so a signal
// holds its last value until its next sample, and the irregular streams (beat intervals,
// telemetry) are held on a grid at least as fine as their samples come.
#include <edflib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "report/export_streams.hpp"

namespace vantrel::report {
namespace {

struct EdfSignal {
  std::string label;  // at most 16 characters
  std::string unit;   // at most 8
  int rate = 1;       // samples per one-second record
  std::vector<double> grid;
  double min = 0, max = 0;
};

// Samples of channel `c` on a grid of `rate` points a second over `seconds`: each point takes
// the last sample before it or less than half a step after it (so a sample a millisecond late
// still lands on its point), and holds it over gaps.
EdfSignal Hold(const ExportStream& s, std::size_t c, int rate, int seconds, std::string label) {
  EdfSignal e;
  e.label = label.substr(0, 16);
  e.unit = s.channels[c].unit.substr(0, 8);
  e.rate = rate;
  e.grid.resize(static_cast<std::size_t>(rate) * static_cast<std::size_t>(seconds));
  std::size_t next = 0;
  double value = std::numeric_limits<double>::quiet_NaN();
  // Before the first sample, the first value.
  for (std::size_t i = 0; i < s.samples(); ++i)
    if (!std::isnan(s.value(i, c))) {
      value = s.value(i, c);
      break;
    }
  for (std::size_t k = 0; k < e.grid.size(); ++k) {
    const double t = static_cast<double>(k) / rate;
    while (next < s.samples() && s.times[next] < t + 0.5 / rate) {
      if (!std::isnan(s.value(next, c))) value = s.value(next, c);
      ++next;
    }
    e.grid[k] = std::isnan(value) ? 0 : value;
  }
  const auto [lo, hi] = std::minmax_element(e.grid.begin(), e.grid.end());
  e.min = *lo;
  e.max = *hi;
  if (e.max - e.min < 1e-6) e.min -= 1, e.max += 1;
  return e;
}

double Parse(const std::string& text) {
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The header's 8-character text of a range end: the value itself where it fits, else rounded
// outwards (down for the minimum, up for the maximum) so that the range still holds every sample.
std::string RangeText(double v, bool up) {
  constexpr std::size_t kWidth = 8;
  // Beyond what the field holds: its widest value; EDFlib clips the samples to it.
  if (!std::isfinite(v)) return up ? "99999999" : "-9999999";
  if (std::string shortest = fmt::format("{}", v); shortest.size() <= kWidth && shortest.find('e') == std::string::npos)
    return shortest;
  for (int decimals = 7; decimals >= 0; --decimals) {
    std::string text = fmt::format("{:.{}f}", v, decimals);
    if (text.size() > kWidth) continue;
    const double step = std::pow(10.0, -decimals);
    const double rounded = Parse(text);
    if (up ? rounded < v : rounded > v) text = fmt::format("{:.{}f}", rounded + (up ? step : -step), decimals);
    if (text.size() > kWidth) continue;
    if (text.find('.') != std::string::npos) text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
  return up ? "99999999" : "-9999999";
}

// What to hand EDFlib so that its header shows `text`: it writes the digits of the value it is
// given and cuts the rest off, and 2.28 as a double lies just below 2.28.
double ForEdflib(const std::string& text) {
  const double v = Parse(text);
  return text.find('.') == std::string::npos ? v : v * (1 + 1e-12);
}

// An irregular stream's grid is never coarser than its samples come: whole hertz at or above
// both its mean rate and the rate of its typical spacing (samples timed by arrival come in
// frames, closer than their mean rate; telemetry on its 60 Hz ticks with skips keeps 60 Hz),
// and at least 4 Hz, the rate HRV programs resample a tachogram of beat intervals at.
int IrregularGridRate(const ExportStream& s) {
  const double mean = MeanRate(s.times);
  const double gap = TypicalGap(s.times);
  // Spacings far below the mean's are bursts, not how finely the stream was sampled.
  const double rate = gap > 0 ? std::max(mean, std::min(1 / gap, 2 * mean)) : mean;
  // A rate a hair above whole hertz keeps that hertz: clocks differ by up to 0.1 %.
  return std::max(4, static_cast<int>(std::ceil(rate * 0.999)));
}

}  // namespace

void WriteEdf(const ExportData& data, const std::filesystem::path& file) {
  const int seconds = std::max(1, static_cast<int>(std::ceil(data.durationSeconds)));
  std::vector<EdfSignal> signals;
  for (const ExportStream& s : data.streams) {
    const int rate = s.nominalRate > 0 ? static_cast<int>(s.nominalRate) : IrregularGridRate(s);
    for (std::size_t c = 0; c < s.channels.size(); ++c) {
      if (s.name == "telemetry" && s.channels[c].label.starts_with("head_q")) continue;  // kept in XDF and CSV
      signals.push_back(Hold(s, c, rate, seconds, s.channels.size() == 1 ? s.name : s.channels[c].label));
    }
  }
  if (signals.empty()) throw ExportError("nothing to write to " + file.string() + ": the session has no signals");

  const int handle = edfopen_file_writeonly(file.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(signals.size()));
  if (handle < 0) throw ExportError(fmt::format("cannot write {} (EDFlib error {})", file.string(), handle));
  const auto start = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(data.startEpochMs));
  const auto day = std::chrono::floor<std::chrono::days>(start);
  const std::chrono::year_month_day ymd(day);
  const std::chrono::hh_mm_ss hms(start - day);
  bool ok = edf_set_startdatetime(handle, static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                                  static_cast<int>(unsigned(ymd.day())), static_cast<int>(hms.hours().count()),
                                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count())) == 0;
  // In units of 100 ns.
  ok = ok && edf_set_subsecond_starttime(handle, static_cast<int>(hms.subseconds().count() * 10000)) == 0;
  ok = ok && edf_set_equipment(handle, "Vantrel VR core") == 0;
  for (int i = 0; i < static_cast<int>(signals.size()); ++i) {
    const EdfSignal& s = signals[static_cast<std::size_t>(i)];
    ok = ok && edf_set_samplefrequency(handle, i, s.rate) == 0 && edf_set_physical_maximum(handle, i, ForEdflib(RangeText(s.max, true))) == 0 &&
         edf_set_physical_minimum(handle, i, ForEdflib(RangeText(s.min, false))) == 0 && edf_set_digital_maximum(handle, i, 32767) == 0 &&
         edf_set_digital_minimum(handle, i, -32768) == 0 && edf_set_label(handle, i, s.label.c_str()) == 0 &&
         edf_set_physical_dimension(handle, i, s.unit.c_str()) == 0;
  }
  // Room for every annotation: EDFlib keeps a fixed number per one-second record.
  const int perRecord = static_cast<int>(data.markers.size()) / seconds + 2;
  ok = ok && edf_set_number_of_annotation_signals(handle, std::min(64, perRecord)) == 0;
  std::vector<double> record;
  for (int r = 0; ok && r < seconds; ++r)
    for (EdfSignal& s : signals) {
      record.assign(s.grid.begin() + static_cast<std::ptrdiff_t>(r) * s.rate,
                    s.grid.begin() + static_cast<std::ptrdiff_t>(r + 1) * s.rate);
      ok = ok && edfwrite_physical_samples(handle, record.data()) == 0;
    }
  for (const ExportMarker& m : data.markers) {
    const std::string text = m.text.substr(0, EDFLIB_MAX_ANNOTATION_LEN);
    ok = ok && edfwrite_annotation_utf8(handle, std::llround(std::max(0.0, m.t) * 10000), -1, text.c_str()) == 0;
  }
  const bool closed = edfclose_file(handle) == 0;
  if (!ok || !closed) throw ExportError("cannot write " + file.string() + " (EDFlib refused a value)");
}

}  // namespace vantrel::report
