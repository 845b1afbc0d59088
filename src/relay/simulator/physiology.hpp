#pragma once
// A synthetic person for the relay simulator, driven by one stress level in [0, 1] (0 calm,
// 1 stressed). Every signal follows it with its own physiological lag:
//   - breathing slows to 6 breaths/min when calm and quickens to 16 when stressed;
//   - beats come from an interval series: the mean interval of the heart rate (62 to 88 bpm),
//     respiratory sinus arrhythmia at the breathing rate (large when calm and slow, small when
//     stressed), a baroreflex (Mayer) wave near 0.1 Hz, a slow VLF drift and beat noise;
//   - the pulse wave (PPG) has a systolic peak and a dicrotic wave per beat, scaled by the
//     perfusion and riding on a breathing-driven baseline;
//   - skin conductance has a tonic level that rises with stress plus a slow drift, and
//     occasional phasic responses (about 1 a minute calm, 8 stressed), each a fast rise and a
//     slow recovery;
//   - focus, blood oxygen, perfusion, skin temperature, CO2 and blood pressure follow the stress
//     level with slow noise.
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "relay/simulator/hrv_analysis.hpp"

namespace vantrel::relay::simulator {

class Physiology {
 public:
  // Starts settled at `stress`.
  Physiology(std::uint64_t seed, double stress);

  // Moves the person forward to `seconds` (monotonic), towards `stress`.
  void AdvanceTo(double seconds, double stress);

  // Signals at the current time.
  double PulseWave() const;              // PPG counts around 2048
  double SkinConductanceMicroSiemens() const;
  double Focus() const;                  // 0..100
  double OxygenPercent() const;
  double PerfusionPercent() const;
  double SkinTemperatureCelsius() const;
  double EndTidalCo2() const;            // mmHg
  double MeanArterialPressure() const;   // mmHg
  double SystolicPressure() const;       // mmHg
  double BreathingWave() const;          // -1 exhaled .. 1 inhaled
  double BreathingPhase() const { return breathingPhase_; }  // 0..1, inhaling in the first half
  double BreathsPerMinute() const { return breathingHz_ * 60; }
  double HeartRate() const;              // from the last five intervals

  // Beats of the last `seconds`, oldest first (at most the five minutes kept).
  std::vector<Beat> RecentBeats(double seconds) const;
  const std::deque<Beat>& beats() const { return beats_; }

 private:
  void Step(double dt, double stress);
  void AddBeat();
  double Gaussian(double sigma) { return std::normal_distribution<double>(0, sigma)(random_); }
  // One step of an Ornstein-Uhlenbeck wander with stationary spread `sigma`, memory `tau`.
  void Wander(double& x, double dt, double sigma, double tau) {
    x += -x * dt / tau + Gaussian(sigma * std::sqrt(2 * dt / tau));
  }

  std::mt19937_64 random_;
  double now_ = 0;
  double stress_ = 0.5;
  // Lagging state.
  double heartRate_ = 75;
  double breathingHz_ = 0.2;
  double breathingPhase_ = 0;
  double mayerPhase_ = 0;
  double vlfMs_ = 0;          // slow drift of the interval
  double tonicMicroSiemens_ = 4;
  double tonicDrift_ = 0;
  double focusNoise_ = 0;
  double slowNoise_ = 0;      // shared slow wander of the secondary signals
  // Beats.
  std::deque<Beat> beats_;
  double nextBeatAt_ = 0;
  // Phasic skin responses still decaying: start time and amplitude.
  struct Response {
    double at;
    double amplitude;
  };
  std::vector<Response> responses_;
};

}  // namespace vantrel::relay::simulator
