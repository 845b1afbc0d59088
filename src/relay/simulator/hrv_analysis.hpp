#pragma once
// Heart-rate variability of a series of beat-to-beat (RR) intervals, the way HRV software
// reports it: time-domain measures from the intervals, and band powers from a spectrum of the
// interval series.
//
// Spectrum: the RR tachogram (interval against beat time) is resampled evenly at 4 Hz through
// a natural cubic spline (linear interpolation would damp the HF band), its linear trend removed, a Hann window applied, and its periodogram
// taken by a direct Fourier sum at the window's resolution (1 / length) up to 0.5 Hz. Powers
// are in ms^2, bands as usual: VLF 0.0033-0.04 Hz, LF 0.04-0.15 Hz, HF 0.15-0.4 Hz.
#include <span>

namespace vantrel::relay::simulator {

struct Beat {
  double atSeconds;  // time of the beat that ends the interval
  double rrMs;       // interval from the previous beat
};

struct HrvMeasures {
  int beats = 0;
  double meanRrMs = 0;
  double sdnnMs = 0;   // standard deviation of the intervals
  double rmssdMs = 0;  // root mean square of successive differences
  int nn50 = 0;        // successive differences above 50 ms
  bool hasSpectrum = false;  // false for windows too short to resolve the LF band
  double vlfPower = 0;
  double lfPower = 0;
  double hfPower = 0;
  double lfPeakHz = 0;
  double hfPeakHz = 0;
  double LfHf() const { return hfPower > 0 ? lfPower / hfPower : 0; }
  double LfNormalized() const { return lfPower + hfPower > 0 ? 100 * lfPower / (lfPower + hfPower) : 0; }
  double HfNormalized() const { return lfPower + hfPower > 0 ? 100 * hfPower / (lfPower + hfPower) : 0; }
  double Total() const { return vlfPower + lfPower + hfPower; }
  double VlfPercent() const { return Total() > 0 ? 100 * vlfPower / Total() : 0; }
  double LfPercent() const { return Total() > 0 ? 100 * lfPower / Total() : 0; }
  double HfPercent() const { return Total() > 0 ? 100 * hfPower / Total() : 0; }
};

// Beats in time order. The spectrum needs at least 50 s of beats.
HrvMeasures AnalyseBeats(std::span<const Beat> beats);

}  // namespace vantrel::relay::simulator
