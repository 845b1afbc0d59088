#include "report/analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>

#include "telemetry/record_layout.hpp"

namespace vantrel::report {
namespace {

constexpr double kPi = std::numbers::pi;
// Messages further apart than this leave a gap in the beat series.
constexpr double kBeatGapSeconds = 4.5;
constexpr double kLfHfWindowSeconds = 120;
constexpr double kLfHfStepSeconds = 10;

std::optional<double> Mean(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// Rotates v by the unit quaternion q (x, y, z, w).
std::array<double, 3> Rotate(const std::array<double, 4>& q, const std::array<double, 3>& v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // t = 2 q.xyz x v; v' = v + w t + q.xyz x t
  const double tx = 2 * (y * v[2] - z * v[1]);
  const double ty = 2 * (z * v[0] - x * v[2]);
  const double tz = 2 * (x * v[1] - y * v[0]);
  return {v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz), v[2] + w * tz + (x * ty - y * tx)};
}

// Least squares of y = c + d t + a cos(w tau) + b sin(w tau).
std::optional<std::array<double, 4>> FitOscillation(const std::vector<double>& t, const std::vector<double>& tau,
                                                    const std::vector<double>& y, double omega) {
  double m[4][5] = {};
  for (std::size_t i = 0; i < t.size(); ++i) {
    const double row[4] = {1, t[i], std::cos(omega * tau[i]), std::sin(omega * tau[i])};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r][c] += row[r] * row[c];
      m[r][4] += row[r] * y[i];
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    if (std::abs(m[pivot][col]) < 1e-12) return std::nullopt;
    std::swap(m[col], m[pivot]);
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int c = col; c < 5; ++c) m[r][c] -= f * m[col][c];
    }
  }
  return std::array{m[0][4] / m[0][0], m[1][4] / m[1][1], m[2][4] / m[2][2], m[3][4] / m[3][3]};
}

std::optional<double> Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() < 3) return std::nullopt;
  const double ma = *Mean(a), mb = *Mean(b);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  if (saa <= 0 || sbb <= 0) return std::nullopt;
  return sab / std::sqrt(saa * sbb);
}

void Breathing(const Session& session, Analysis& a) {
  namespace layout = telemetry_record;
  const auto& records = session.telemetry.records;
  std::vector<double> onsets;
  int previous = layout::kBreathingPhaseNone;
  for (const GazeRecord& r : records) {
    if (r.breathingPhase == 0 && previous != 0) {
      onsets.push_back(r.t);
      a.inhales.emplace_back(r.t, r.t);
    }
    if (r.breathingPhase == 0) a.inhales.back().second = r.t;
    previous = r.breathingPhase;
  }

  std::vector<double> lengths;
  for (std::size_t i = 0; i + 1 < onsets.size(); ++i) {
    BreathingCycle cycle;
    cycle.start = onsets[i];
    cycle.end = onsets[i + 1];
    for (const Beat& b : BeatsBetween(a.beats, cycle.start, cycle.end)) {
      const double hr = 60000 / b.rrMs;
      cycle.hrMin = std::min(cycle.hrMin.value_or(hr), hr);
      cycle.hrMax = std::max(cycle.hrMax.value_or(hr), hr);
      ++cycle.beats;
    }
    if (cycle.beats < 2) cycle.hrMin = cycle.hrMax = std::nullopt;
    lengths.push_back(cycle.end - cycle.start);
    a.cycles.push_back(cycle);
  }
  if (lengths.empty()) return;
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
  const double period = lengths[lengths.size() / 2];
  if (period <= 0) return;
  a.pacedFrequencyHz = 1 / period;

  // Minute by minute from the first inhale, over the heart rate resampled at 4 Hz.
  const double origin = onsets.front();
  const double omega = 2 * kPi * *a.pacedFrequencyHz;
  const double last = std::min(onsets.back(), a.beats.empty() ? origin : a.beats.back().atSeconds);
  for (double start = origin; start + 30 <= last; start += 60) {
    const double end = std::min(start + 60, last);
    const auto beats = BeatsBetween(a.beats, start, end);
    if (beats.size() < 10) continue;
    std::vector<double> t, tau, y;
    std::size_t k = 0;
    for (double s = beats.front().atSeconds; s <= beats.back().atSeconds; s += 0.25) {
      while (k + 1 < beats.size() && beats[k + 1].atSeconds < s) ++k;
      const Beat& b0 = beats[k];
      const Beat& b1 = beats[std::min(k + 1, beats.size() - 1)];
      const double f = b1.atSeconds > b0.atSeconds ? (s - b0.atSeconds) / (b1.atSeconds - b0.atSeconds) : 0;
      t.push_back(s - start);
      tau.push_back(s - origin);
      y.push_back(60000 / b0.rrMs + f * (60000 / b1.rrMs - 60000 / b0.rrMs));
    }
    const auto fit = FitOscillation(t, tau, y, omega);
    if (!fit) continue;
    PacedOscillation o;
    o.start = start;
    o.end = end;
    o.amplitudeBpm = std::hypot((*fit)[2], (*fit)[3]);
    double phase = std::atan2((*fit)[3], (*fit)[2]) * 180 / kPi;
    o.peakPhaseDegrees = phase < 0 ? phase + 360 : phase;
    o.beats = static_cast<int>(beats.size());
    a.oscillations.push_back(o);
  }
}

void Gaze(const Session& session, Analysis& a) {
  namespace layout = telemetry_record;
  GazeHeatMap& map = a.heatMap;
  map.movieFormat = session.movie.format;
  map.halfSphere = map.movieFormat.starts_with("180");
  const bool anyGaze = std::any_of(session.telemetry.records.begin(), session.telemetry.records.end(),
                                   [](const GazeRecord& r) { return r.combinedGaze && r.headRotation; });
  map.fromGaze = anyGaze;
  int outside = 0;
  for (const GazeRecord& r : session.telemetry.records) {
    ++a.aoi.records;
    if (r.aoi & layout::kAoiEvaluated) {
      ++a.aoi.evaluated;
      if (r.aoi & layout::kAoiBreathingBall) a.aoi.breathingGuide += 1;
      if (r.aoi & layout::kAoiChromaScreen) a.aoi.sessionVideo += 1;
      if (!(r.aoi & (layout::kAoiBreathingBall | layout::kAoiChromaScreen))) a.aoi.elsewhere += 1;
    }
    const auto d = LookDirection(r, anyGaze);
    if (!d) continue;
    ++map.samples;
    const auto uv = SkyPictureCoordinates((*d)[0], (*d)[1], (*d)[2], kPanoramaRotationDegrees, map.halfSphere);
    if (!uv) {
      ++outside;
      continue;
    }
    const int column = std::clamp(static_cast<int>(uv->first * GazeHeatMap::kColumns), 0, GazeHeatMap::kColumns - 1);
    const int row = std::clamp(static_cast<int>(uv->second * GazeHeatMap::kRows), 0, GazeHeatMap::kRows - 1);
    map.at(row, column) += 1;
  }
  if (map.samples > 0) {
    for (double& s : map.share) s /= map.samples;
    map.outsidePicture = static_cast<double>(outside) / map.samples;
  }
  if (a.aoi.evaluated > 0)
    for (double* s : {&a.aoi.breathingGuide, &a.aoi.sessionVideo, &a.aoi.elsewhere}) *s /= a.aoi.evaluated;
}

void Pupil(const Session& session, Analysis& a) {
  const auto& packets = session.telemetry.packets;
  const auto& records = session.telemetry.records;
  // The grid covers the whole decoded picture: only a one-picture movie on the sky puts a
  // direction onto one of its cells. Looked at as the heat-map is: gaze, or else the head.
  const std::string& format = a.heatMap.movieFormat;
  const bool onePictureSky = format == "360" || format == "180";
  std::size_t next = 0;
  std::vector<double> pupils, lumas;
  for (std::size_t p = 0; p < packets.size(); ++p) {
    const double end = p + 1 < packets.size() ? packets[p + 1].t : std::numeric_limits<double>::infinity();
    const auto& grid = packets[p].luma;
    PupilLuminancePoint point;
    point.t = packets[p].t;
    std::vector<double> inPacket;
    double lookedAt = 0;
    int looks = 0;
    for (; next < records.size() && records[next].t < end; ++next) {
      const GazeRecord& r = records[next];
      if (r.pupilMm) inPacket.push_back(*r.pupilMm);
      if (!grid || !onePictureSky) continue;
      const auto d = LookDirection(r, a.heatMap.fromGaze);
      if (!d) continue;
      const auto uv = SkyPictureCoordinates((*d)[0], (*d)[1], (*d)[2], kPanoramaRotationDegrees, a.heatMap.halfSphere);
      if (!uv) continue;  // behind a 180 picture
      const int column = std::clamp(static_cast<int>(uv->first * 8), 0, 7);
      const int row = std::clamp(static_cast<int>(uv->second * 8), 0, 7);
      lookedAt += (*grid)[static_cast<std::size_t>(row * 8 + column)];
      ++looks;
    }
    point.pupilMm = Mean(inPacket);
    if (grid) {
      point.pictureLuma = std::accumulate(grid->begin(), grid->end(), 0.0) / 64;
      if (looks > 0) point.lumaAtGaze = lookedAt / looks;
    }
    if (!point.pupilMm && !point.pictureLuma) continue;
    if (point.pupilMm && point.pictureLuma) {
      pupils.push_back(*point.pupilMm);
      lumas.push_back(point.lumaAtGaze.value_or(*point.pictureLuma));
    }
    a.pupil.push_back(point);
  }
  a.pupilLumaCorrelation = Correlation(pupils, lumas);
}

std::string PhaseLabel(const HostEvent& event) {
  if (event.name == "hostStarted") return "start";
  if (event.name == "movieFirstFrame") return "movie start";
  if (event.name == "movieStartupFailed") return "movie failed";
  if (event.name == "beginTrainingReview") return "summary";
  if (event.name == "completeVrExit") return "exit";
  if (event.name == "openSystemHome") return "home";
  if (event.name == "killProcess") return "process end";
  if (event.name == "pause" || event.name == "resume") return event.name;
  if (event.name == "sendBroadcast") return "exit broadcast";
  return "";
}

void Phases(const Session& session, Analysis& a) {
  for (const HostEvent& event : session.events)
    if (std::string label = PhaseLabel(event); !label.empty()) a.phases.push_back({event.t, std::move(label)});
  for (const GazeRecord& r : session.telemetry.records)
    if (r.breathingPhase <= 3) {
      a.phases.push_back({r.t, "breathing guide"});
      break;
    }
  std::stable_sort(a.phases.begin(), a.phases.end(), [](const Phase& x, const Phase& y) { return x.t < y.t; });
}

void Summarise(const Session& session, Analysis& a) {
  Summary& s = a.summary;
  s.durationSeconds = session.durationSeconds;
  std::vector<double> hr;
  for (const TimedValue& v : session.relay.heartRate) hr.push_back(v.value);
  s.hrMean = Mean(hr);
  if (!hr.empty()) {
    s.hrMin = *std::min_element(hr.begin(), hr.end());
    s.hrMax = *std::max_element(hr.begin(), hr.end());
  }
  s.beats = static_cast<int>(a.beats.size());
  if (a.beats.size() >= 2) {
    const auto hrv = relay::simulator::AnalyseBeats(a.beats);
    s.meanRrMs = hrv.meanRrMs;
    s.sdnnMs = hrv.sdnnMs;
    s.rmssdMs = hrv.rmssdMs;
    s.pnn50Percent = 100.0 * hrv.nn50 / static_cast<double>(a.beats.size() - 1);
  }
  const double third = session.durationSeconds / 3;
  std::vector<double> first, last;
  for (const TimedValue& v : session.relay.lfHfEpoch) {
    if (v.t < third) first.push_back(v.value);
    if (v.t >= 2 * third) last.push_back(v.value);
  }
  s.lfHfFirst = Mean(first);
  s.lfHfLast = Mean(last);
  const auto recomputed = [&](double from, double to) -> std::optional<double> {
    const auto beats = BeatsBetween(a.beats, from, to);
    const auto hrv = relay::simulator::AnalyseBeats(beats);
    return hrv.hasSpectrum && hrv.hfPower > 0 ? std::optional<double>(hrv.LfHf()) : std::nullopt;
  };
  s.lfHfRecomputedFirst = recomputed(0, third);
  s.lfHfRecomputedLast = recomputed(2 * third, session.durationSeconds + 1);
  if (a.pacedFrequencyHz) s.pacedBreathsPerMinute = *a.pacedFrequencyHz * 60;
  s.breathingCycles = static_cast<int>(a.cycles.size());
  std::vector<double> swings, amplitudes;
  for (const auto& c : a.cycles)
    if (c.Swing()) swings.push_back(*c.Swing());
  for (const auto& o : a.oscillations) amplitudes.push_back(o.amplitudeBpm);
  s.meanHrSwing = Mean(swings);
  s.meanOscillationBpm = Mean(amplitudes);
  s.telemetryRecords = static_cast<std::int64_t>(session.telemetry.records.size());
  s.skippedTicks = session.telemetry.skippedTicks;
  if (!session.telemetry.records.empty()) {
    const auto valid = std::count_if(session.telemetry.records.begin(), session.telemetry.records.end(),
                                     [](const GazeRecord& r) { return r.combinedGaze.has_value(); });
    s.validGazeShare = static_cast<double>(valid) / static_cast<double>(session.telemetry.records.size());
  }
  s.relayMessages = session.relay.messages;
  s.relayErrorMessages = session.relay.errorMessages;
  s.relayErrors = session.relay.clientErrors;
  s.relayReconnects = session.relay.reconnects;
  for (const auto& line : session.relay.status)
    if (!line.lastError.empty()) s.lastRelayError = line.lastError;
}

}  // namespace

std::vector<Beat> ReconstructBeats(const std::vector<IntervalMessage>& messages) {
  // The last beat's time is known to lie in [lo, hi]: at or before its message, less than one
  // interval before it (or the next beat would have been reported). Each message narrows it.
  constexpr double kTolerance = 0.05;  // message times jitter by about a frame
  std::vector<Beat> beats;
  std::vector<int> previous;
  double previousT = 0;
  double lo = 0, hi = 0;
  const auto seconds = [](int ms) { return ms / 1000.0; };
  const auto addBeats = [&](const std::vector<int>& cur, std::size_t count) {
    // The newest ends at the middle of the window; the others before it.
    double at = (lo + hi) / 2;
    std::vector<Beat> added;
    for (std::size_t j = 0; j < count; ++j) {
      added.push_back({at, static_cast<double>(cur[j])});
      at -= seconds(cur[j]);
    }
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      if (beats.empty() || it->atSeconds > beats.back().atSeconds) beats.push_back(*it);
  };
  for (const IntervalMessage& m : messages) {
    const auto& cur = m.newestFirstMs;
    if (cur.empty()) continue;
    const double windowLo = m.t - seconds(cur[0]) - kTolerance, windowHi = m.t + kTolerance;
    if (previous.empty() || m.t - previousT > kBeatGapSeconds) {
      lo = windowLo;
      hi = windowHi;
      addBeats(cur, cur.size());
    } else {
      // s new intervals: the rest must repeat what the previous message held, and the last
      // beat must still fall in this message's window.
      std::size_t best = cur.size();
      double bestWidth = -std::numeric_limits<double>::infinity();
      double bestLo = windowLo, bestHi = windowHi;
      for (std::size_t s = 0; s <= cur.size(); ++s) {
        bool matches = true;
        for (std::size_t i = 0; s + i < cur.size() && i < previous.size(); ++i) matches = matches && cur[s + i] == previous[i];
        if (!matches) continue;
        double added = 0;
        for (std::size_t j = 0; j < s; ++j) added += seconds(cur[j]);
        const double nlo = std::max(lo + added, windowLo), nhi = std::min(hi + added, windowHi);
        if (nhi - nlo > bestWidth) best = s, bestWidth = nhi - nlo, bestLo = nlo, bestHi = nhi;
      }
      // No shift fits the timing (a late message, a missed one): trust the window.
      lo = bestWidth >= 0 ? bestLo : windowLo;
      hi = bestWidth >= 0 ? bestHi : windowHi;
      addBeats(cur, best);
    }
    previous = cur;
    previousT = m.t;
  }
  return beats;
}

std::optional<std::pair<double, double>> SkyPictureCoordinates(double x, double y, double z, double rotationDegrees,
                                                               bool halfSphere) {
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 1e-9)) return std::nullopt;
  x /= length, y /= length, z /= length;
  // As the panoramic sky samples its picture: turned back by the rotation, longitude 0 at the
  // picture's centre growing to the left.
  const double a = -rotationDegrees * kPi / 180;
  const double tx = x * std::cos(a) - z * std::sin(a);
  const double tz = x * std::sin(a) + z * std::cos(a);
  const double longitude = std::atan2(tz, tx);
  const double fromTop = std::acos(std::clamp(y, -1.0, 1.0)) / kPi;
  if (halfSphere) {
    if (std::abs(longitude) > kPi / 2) return std::nullopt;
    return std::pair{0.5 - longitude / kPi, fromTop};
  }
  return std::pair{0.5 - longitude / (2 * kPi), fromTop};
}

std::optional<std::array<double, 3>> LookDirection(const GazeRecord& record, bool gaze) {
  if (!record.headRotation || (gaze && !record.combinedGaze)) return std::nullopt;
  return Rotate(*record.headRotation, gaze ? *record.combinedGaze : std::array{0.0, 0.0, 1.0});
}

std::span<const Beat> BeatsBetween(const std::vector<Beat>& beats, double from, double to) {
  const auto first = std::lower_bound(beats.begin(), beats.end(), from, [](const Beat& b, double t) { return b.atSeconds < t; });
  const auto last = std::lower_bound(first, beats.end(), to, [](const Beat& b, double t) { return b.atSeconds < t; });
  return {first, last};
}

std::vector<Beat> SessionBeats(const Session& session, int* before) {
  std::vector<Beat> beats = ReconstructBeats(session.relay.intervals);
  const auto removed = std::erase_if(beats, [](const Beat& b) { return b.atSeconds < 0; });
  if (before) *before = static_cast<int>(removed);
  return beats;
}

Analysis Analyse(const Session& session) {
  Analysis a;
  a.beats = SessionBeats(session, &a.beatsBeforeStart);
  for (const Beat& b : a.beats) a.beatHeartRate.push_back({b.atSeconds, 60000 / b.rrMs});
  if (!a.beats.empty())
    for (double t = a.beats.front().atSeconds + 50; t <= a.beats.back().atSeconds + 1e-9; t += kLfHfStepSeconds) {
      const auto hrv = relay::simulator::AnalyseBeats(BeatsBetween(a.beats, t - kLfHfWindowSeconds, t + 1e-9));
      if (hrv.hasSpectrum && hrv.hfPower > 0) a.lfHfRecomputed.push_back({t, hrv.LfHf()});
    }
  Breathing(session, a);
  Gaze(session, a);
  Pupil(session, a);
  Phases(session, a);
  Summarise(session, a);
  return a;
}

}  // namespace vantrel::report
