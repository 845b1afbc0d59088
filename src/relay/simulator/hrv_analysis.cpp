#include "relay/simulator/hrv_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace vantrel::relay::simulator {
namespace {

constexpr double kResampleHz = 4.0;
constexpr double kMinimumSpectrumSeconds = 50.0;  // two periods of the slowest LF wave

struct Band {
  double from;
  double to;
};
constexpr Band kVlf{0.0033, 0.04};
constexpr Band kLf{0.04, 0.15};
constexpr Band kHf{0.15, 0.4};

// The natural cubic spline through the beats' (time, interval) points.
class CubicSpline {
 public:
  explicit CubicSpline(std::span<const Beat> beats) : beats_(beats), second_(beats.size(), 0.0) {
    // Tridiagonal system for the second derivatives, zero at both ends (Thomas algorithm).
    const std::size_t n = beats.size();
    std::vector<double> upper(n, 0.0), rhs(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double h0 = beats[i].atSeconds - beats[i - 1].atSeconds;
      const double h1 = beats[i + 1].atSeconds - beats[i].atSeconds;
      const double slope = (beats[i + 1].rrMs - beats[i].rrMs) / h1 - (beats[i].rrMs - beats[i - 1].rrMs) / h0;
      const double diagonal = 2 * (h0 + h1) - h0 * upper[i - 1];
      upper[i] = h1 / diagonal;
      rhs[i] = (6 * slope - h0 * rhs[i - 1]) / diagonal;
    }
    for (std::size_t i = n - 1; i-- > 1;) second_[i] = rhs[i] - upper[i] * second_[i + 1];
  }

  // Times are asked for in increasing order, so the segment search only moves forward.
  double At(double t) const {
    while (segment_ + 2 < beats_.size() && beats_[segment_ + 1].atSeconds < t) ++segment_;
    const Beat& a = beats_[segment_];
    const Beat& b = beats_[segment_ + 1];
    const double h = b.atSeconds - a.atSeconds;
    const double u = (b.atSeconds - t) / h;
    const double v = (t - a.atSeconds) / h;
    return u * a.rrMs + v * b.rrMs +
           ((u * u * u - u) * second_[segment_] + (v * v * v - v) * second_[segment_ + 1]) * h * h / 6;
  }

 private:
  std::span<const Beat> beats_;
  std::vector<double> second_;
  mutable std::size_t segment_ = 0;
};

void AddSpectrum(std::span<const Beat> beats, HrvMeasures& out) {
  const double start = beats.front().atSeconds;
  const double length = beats.back().atSeconds - start;
  if (length < kMinimumSpectrumSeconds) return;

  // Even resampling of the tachogram.
  const CubicSpline spline(beats);
  const auto count = static_cast<std::size_t>(length * kResampleHz);
  std::vector<double> series(count);
  for (std::size_t i = 0; i < count; ++i) series[i] = spline.At(start + static_cast<double>(i) / kResampleHz);

  // Least-squares line out, then the Hann window.
  const double n = static_cast<double>(count);
  double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i);
    sumX += x;
    sumY += series[i];
    sumXX += x * x;
    sumXY += x * series[i];
  }
  const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
  const double intercept = (sumY - slope * sumX) / n;
  double windowPower = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (n - 1));
    series[i] = (series[i] - intercept - slope * static_cast<double>(i)) * w;
    windowPower += w * w;
  }

  // One-sided periodogram in ms^2/Hz; band power is its sum times the bin width.
  const double binHz = kResampleHz / n;
  double bestLf = 0, bestHf = 0;
  for (std::size_t k = 1; static_cast<double>(k) * binHz <= 0.5; ++k) {
    const double hz = static_cast<double>(k) * binHz;
    // The Fourier sum by a rotating phasor: no trigonometry per sample.
    const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k) / n);
    std::complex<double> phasor = 1;
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      sum += series[i] * phasor;
      phasor *= turn;
    }
    const double density = 2 * std::norm(sum) / (kResampleHz * windowPower);
    const double power = density * binHz;
    if (hz >= kVlf.from && hz < kVlf.to) out.vlfPower += power;
    if (hz >= kLf.from && hz < kLf.to) {
      out.lfPower += power;
      if (power > bestLf) bestLf = power, out.lfPeakHz = hz;
    }
    if (hz >= kHf.from && hz < kHf.to) {
      out.hfPower += power;
      if (power > bestHf) bestHf = power, out.hfPeakHz = hz;
    }
  }
  out.hasSpectrum = true;
}

}  // namespace

HrvMeasures AnalyseBeats(std::span<const Beat> beats) {
  HrvMeasures out;
  out.beats = static_cast<int>(beats.size());
  if (beats.empty()) return out;
  double sum = 0;
  for (const Beat& b : beats) sum += b.rrMs;
  out.meanRrMs = sum / static_cast<double>(beats.size());
  double squares = 0;
  for (const Beat& b : beats) squares += (b.rrMs - out.meanRrMs) * (b.rrMs - out.meanRrMs);
  out.sdnnMs = beats.size() > 1 ? std::sqrt(squares / static_cast<double>(beats.size() - 1)) : 0;
  double successive = 0;
  for (std::size_t i = 1; i < beats.size(); ++i) {
    const double d = beats[i].rrMs - beats[i - 1].rrMs;
    successive += d * d;
    if (std::abs(d) > 50) ++out.nn50;
  }
  out.rmssdMs = beats.size() > 1 ? std::sqrt(successive / static_cast<double>(beats.size() - 1)) : 0;
  AddSpectrum(beats, out);
  return out;
}

}  // namespace vantrel::relay::simulator
