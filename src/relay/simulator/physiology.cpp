#include "relay/simulator/physiology.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel::relay::simulator {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kStepSeconds = 1.0 / 256;  // internal integration step
constexpr double kKeptBeatSeconds = 300;

double Lerp(double calm, double stressed, double stress) { return calm + (stressed - calm) * stress; }
// First-order lag with time constant `tau` over `dt`.
double Follow(double value, double target, double dt, double tau) { return value + (target - value) * (dt / tau); }

// One phasic skin response of unit peak: rise time constant 0.75 s, recovery 5 s.
double ResponseShape(double t) {
  if (t <= 0) return 0;
  constexpr double kRise = 0.75, kDecay = 5.0;
  // Peak of (1 - e^-t/r) e^-t/d is at t* = r ln(1 + d/r).
  static const double peakAt = kRise * std::log(1 + kDecay / kRise);
  static const double peak = (1 - std::exp(-peakAt / kRise)) * std::exp(-peakAt / kDecay);
  return (1 - std::exp(-t / kRise)) * std::exp(-t / kDecay) / peak;
}

// The pulse wave of one beat at phase x in [0, 1): systolic peak and dicrotic wave.
double BeatShape(double x) {
  const auto bump = [](double x0, double mid, double width) { return std::exp(-0.5 * std::pow((x0 - mid) / width, 2)); };
  return bump(x, 0.18, 0.07) + 0.35 * bump(x, 0.48, 0.09);
}

}  // namespace

Physiology::Physiology(std::uint64_t seed, double stress) : random_(seed) {
  stress_ = std::clamp(stress, 0.0, 1.0);
  heartRate_ = Lerp(62, 88, stress_);
  breathingHz_ = Lerp(0.1, 0.27, stress_);
  tonicMicroSiemens_ = Lerp(2.0, 6.5, stress_);
  nextBeatAt_ = 60.0 / heartRate_;
}

void Physiology::AdvanceTo(double seconds, double stress) {
  while (now_ + kStepSeconds <= seconds) Step(kStepSeconds, stress);
  if (seconds > now_) Step(seconds - now_, stress);
}

void Physiology::Step(double dt, double stress) {
  stress_ = Follow(stress_, std::clamp(stress, 0.0, 1.0), dt, 8.0);
  heartRate_ = Follow(heartRate_, Lerp(62, 88, stress_), dt, 10.0);
  breathingHz_ = Follow(breathingHz_, Lerp(0.1, 0.27, stress_), dt, 15.0);
  breathingPhase_ = std::fmod(breathingPhase_ + breathingHz_ * dt, 1.0);
  mayerPhase_ = std::fmod(mayerPhase_ + 0.095 * dt, 1.0);
  Wander(vlfMs_, dt, 12.0, 40.0);
  Wander(tonicDrift_, dt, 0.3, 60.0);
  Wander(focusNoise_, dt, 8.0, 20.0);
  Wander(slowNoise_, dt, 1.0, 30.0);
  tonicMicroSiemens_ = Follow(tonicMicroSiemens_, Lerp(2.0, 6.5, stress_), dt, 30.0);

  // Phasic responses arrive at random, more often under stress.
  const double perSecond = Lerp(1.0, 8.0, stress_) / 60.0;
  if (std::uniform_real_distribution<double>(0, 1)(random_) < perSecond * dt)
    responses_.push_back({now_, std::uniform_real_distribution<double>(0.08, 0.45)(random_) * (1 + stress_)});
  std::erase_if(responses_, [&](const Response& r) { return now_ - r.at > 40; });

  now_ += dt;
  while (nextBeatAt_ <= now_) AddBeat();
}

void Physiology::AddBeat() {
  const double at = nextBeatAt_;
  const double meanMs = 60000.0 / heartRate_;
  // Sinus arrhythmia: the heart speeds up while breathing in. Slow, deep breathing when calm
  // gives the large swings that put the breathing peak into the LF band.
  const double rsaMs = Lerp(42, 10, stress_) * std::sin(kTwoPi * breathingPhase_);
  const double mayerMs = Lerp(10, 16, stress_) * std::sin(kTwoPi * mayerPhase_);
  const double rrMs = std::clamp(meanMs - rsaMs + mayerMs + vlfMs_ + Gaussian(Lerp(15, 7, stress_)), 300.0, 2000.0);
  beats_.push_back({at, rrMs});
  while (!beats_.empty() && beats_.front().atSeconds < at - kKeptBeatSeconds) beats_.pop_front();
  nextBeatAt_ = at + rrMs / 1000;
}

double Physiology::PulseWave() const {
  const double lastBeat = beats_.empty() ? 0 : beats_.back().atSeconds;
  const double interval = nextBeatAt_ - lastBeat;
  const double x = interval > 0 ? std::clamp((now_ - lastBeat) / interval, 0.0, 1.0) : 0;
  const double amplitude = 280 + 120 * PerfusionPercent();
  return 2048 + amplitude * (BeatShape(x) - 0.3) + 45 * BreathingWave();
}

double Physiology::SkinConductanceMicroSiemens() const {
  double phasic = 0;
  for (const Response& r : responses_) phasic += r.amplitude * ResponseShape(now_ - r.at);
  return std::max(0.3, tonicMicroSiemens_ + tonicDrift_ + phasic);
}

double Physiology::Focus() const { return std::clamp(Lerp(74, 38, stress_) + focusNoise_, 0.0, 100.0); }
double Physiology::OxygenPercent() const { return std::clamp(Lerp(98.0, 96.6, stress_) + 0.3 * slowNoise_, 90.0, 100.0); }
double Physiology::PerfusionPercent() const { return std::clamp(Lerp(3.4, 1.3, stress_) + 0.25 * slowNoise_, 0.2, 8.0); }
double Physiology::SkinTemperatureCelsius() const { return Lerp(33.6, 31.9, stress_) + 0.1 * slowNoise_; }
double Physiology::EndTidalCo2() const { return Lerp(39, 33, stress_) + 0.5 * slowNoise_; }
double Physiology::MeanArterialPressure() const { return Lerp(86, 99, stress_) + slowNoise_; }
double Physiology::SystolicPressure() const { return Lerp(114, 132, stress_) + 1.5 * slowNoise_; }
double Physiology::BreathingWave() const { return std::sin(kTwoPi * breathingPhase_); }

double Physiology::HeartRate() const {
  if (beats_.size() < 5) return heartRate_;
  double sum = 0;
  for (std::size_t i = beats_.size() - 5; i < beats_.size(); ++i) sum += beats_[i].rrMs;
  return 60000.0 / (sum / 5);
}

std::vector<Beat> Physiology::RecentBeats(double seconds) const {
  std::vector<Beat> out;
  for (const Beat& b : beats_)
    if (b.atSeconds >= now_ - seconds) out.push_back(b);
  return out;
}

}  // namespace vantrel::relay::simulator
