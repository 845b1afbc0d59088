#pragma once
// What the session report shows, computed from a session (session.hpp): the beat series
// rebuilt from the relay's intervals and its heart-rate variability, the heart against the
// breathing pacer, where the person looked on the movie's picture, pupil against picture
// brightness, the session's phases and the summary figures.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "movie/panorama.hpp"
#include "relay/simulator/hrv_analysis.hpp"
#include "report/session.hpp"

namespace vantrel::report {

using relay::simulator::Beat;

// The beat series from the IBI/HRV messages: each carries the last four intervals, newest
// first; consecutive messages overlap. New beats are told from repeated ones by matching the
// overlap, and among matches by the message time (the newest beat lies at most one interval
// before it). Beat times are session seconds; a gap of more than a few seconds (no messages)
// starts the series afresh, so no interval spans it.
std::vector<Beat> ReconstructBeats(const std::vector<IntervalMessage>& messages);
// The beats in [from, to), of beats in time order.
std::span<const Beat> BeatsBetween(const std::vector<Beat>& beats, double from, double to);

// The session's own beats: those rebuilt from its messages, without the ones timed before its
// start (the first message's intervals reach back before it); `before` gets how many those were.
std::vector<Beat> SessionBeats(const Session& session, int* before = nullptr);

struct BreathingCycle {
  double start = 0;  // an inhale's start
  double end = 0;    // the next inhale's start
  int beats = 0;
  std::optional<double> hrMin, hrMax;  // beat-to-beat heart rate within the cycle, bpm
  std::optional<double> Swing() const {
    return hrMin && hrMax ? std::optional<double>(*hrMax - *hrMin) : std::nullopt;
  }
};

// The heart rate's oscillation at the paced breathing frequency over one minute: the fit of
// HR = c + d t + A cos(2 pi f tau - phi), tau the time since the pacer's first inhale.
struct PacedOscillation {
  double start = 0;  // minute start, session seconds
  double end = 0;
  double amplitudeBpm = 0;   // A: half the peak-to-peak swing at that frequency
  double peakPhaseDegrees = 0;  // phi: where in the breathing cycle the heart rate peaks (0 = inhale start)
  int beats = 0;
};

// Share of the recorded time per cell of the movie's latitude-longitude picture (row 0 at the
// top, column 0 at the left edge), the person's gaze (or, without eye data, the head's
// forward direction) turned into the sky's coordinates with its rotation applied. A 180 movie's
// picture spans the front half: its columns are 2.5 degrees wide.
struct GazeHeatMap {
  static constexpr int kColumns = 72;  // 5 degree cells of a 360 picture
  static constexpr int kRows = 36;
  std::vector<double> share = std::vector<double>(kColumns * kRows, 0.0);
  std::string movieFormat;  // as the training showed the movie; empty when unknown
  bool halfSphere = false;  // a 180 movie: the picture spans the front half only
  bool fromGaze = false;    // false: head directions (no eye data)
  int samples = 0;
  double outsidePicture = 0;  // share of samples behind a 180 movie's picture
  double& at(int row, int column) { return share[static_cast<std::size_t>(row * kColumns + column)]; }
  double at(int row, int column) const { return share[static_cast<std::size_t>(row * kColumns + column)]; }
};

struct AoiShares {
  int records = 0;
  int evaluated = 0;  // records whose gaze targets were evaluated
  double breathingGuide = 0;  // shares of the evaluated records
  double sessionVideo = 0;
  double elsewhere = 0;
};

struct PupilLuminancePoint {
  double t = 0;
  std::optional<double> pupilMm;         // mean over the packet's records
  std::optional<double> pictureLuma;     // mean of the 8 x 8 grid, 0..255
  std::optional<double> lumaAtGaze;      // the grid cell the person looked at
};

struct Phase {
  double t = 0;
  std::string label;
};

struct Summary {
  double durationSeconds = 0;
  std::optional<double> hrMean, hrMin, hrMax;  // the relay's heart rate
  int beats = 0;
  std::optional<double> rmssdMs, sdnnMs, pnn50Percent, meanRrMs;
  // LF/HF from the first to the last third of the session: the relay's epoch values (mean in
  // each third) and recomputed from the beats of each third.
  std::optional<double> lfHfFirst, lfHfLast;
  std::optional<double> lfHfRecomputedFirst, lfHfRecomputedLast;
  std::optional<double> pacedBreathsPerMinute;
  int breathingCycles = 0;
  std::optional<double> meanHrSwing;
  std::optional<double> meanOscillationBpm;
  std::int64_t telemetryRecords = 0;
  std::int64_t skippedTicks = 0;
  std::optional<double> validGazeShare;
  std::int64_t relayMessages = 0;
  std::int64_t relayErrorMessages = 0;
  int relayErrors = 0;  // every failure the client counted, connection failures included
  int relayReconnects = 0;
  std::string lastRelayError;
};

struct Analysis {
  std::vector<Beat> beats;
  int beatsBeforeStart = 0;  // rebuilt but timed before the session's start, left out
  std::vector<TimedValue> beatHeartRate;  // 60000 / interval at each beat
  std::vector<TimedValue> lfHfRecomputed;  // every 10 s over the last 120 s of beats
  std::vector<BreathingCycle> cycles;
  std::optional<double> pacedFrequencyHz;
  std::vector<PacedOscillation> oscillations;
  std::vector<std::pair<double, double>> inhales;  // inhale spans, for shading
  GazeHeatMap heatMap;
  AoiShares aoi;
  std::vector<PupilLuminancePoint> pupil;
  std::optional<double> pupilLumaCorrelation;
  std::vector<Phase> phases;
  Summary summary;
};

// Longitude-latitude picture coordinates (0..1 from the left, 0..1 from the top) of a world
// direction on a sky turned by `rotationDegrees`; `halfSphere`: a 180 picture, absent behind it.
std::optional<std::pair<double, double>> SkyPictureCoordinates(double x, double y, double z, double rotationDegrees,
                                                               bool halfSphere);

// Where a record looked, in world coordinates: the combined gaze turned by the head's
// rotation, or with `gaze` false the head's forward direction. Absent without a head pose (or
// without a gaze when one is asked for).
std::optional<std::array<double, 3>> LookDirection(const GazeRecord& record, bool gaze);

Analysis Analyse(const Session& session);

}  // namespace vantrel::report
