#include "relay/simulator/relay_simulator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

#include <fmt/format.h>

namespace vantrel::relay::simulator {
namespace {

constexpr double kSwingSeconds = 300;
constexpr double kDropoutEvery = 45;
constexpr double kDropoutLength = 10;
constexpr double kEpochSeconds = 120;
constexpr double kFaultChance = 0.04;  // per raw message, in the noisy scenario

constexpr std::array<std::string_view, 5> kScenarioNames = {"calm", "stress", "alternating", "dropout", "noisy"};

long Round(double value) { return std::lround(value); }

}  // namespace

std::optional<Scenario> ScenarioFromName(std::string_view name) {
  for (std::size_t i = 0; i < kScenarioNames.size(); ++i)
    if (kScenarioNames[i] == name) return static_cast<Scenario>(i);
  return std::nullopt;
}

std::string_view NameOf(Scenario scenario) { return kScenarioNames[static_cast<std::size_t>(scenario)]; }

RelaySimulator::RelaySimulator(Options options)
    : options_(std::move(options)),
      person_(options_.seed, StressLevel(options_.scenario, 0)),
      random_(options_.seed ^ 0x9E3779B97F4A7C15ULL) {
  options_.historySeconds = std::max(0.0, options_.historySeconds);
  person_.AdvanceTo(options_.historySeconds, StressLevel(options_.scenario, 0));
}

double RelaySimulator::StressLevel(Scenario scenario, double seconds) {
  switch (scenario) {
    case Scenario::Calm: return 0;
    case Scenario::Stress: return 1;
    default: return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * seconds / kSwingSeconds);
  }
}

bool RelaySimulator::SensorOn(Scenario scenario, double seconds) {
  if (scenario != Scenario::Dropout) return true;
  const double inCycle = std::fmod(seconds, kDropoutEvery);
  return inCycle < kDropoutEvery - kDropoutLength;
}

void RelaySimulator::Advance(double seconds, std::vector<SimulatedMessage>& out) {
  for (;;) {
    const double rawAt = static_cast<double>(rawIndex_) / options_.rawRate;
    const double ibiAt = static_cast<double>(nextSecond_);
    const double at = std::min(rawAt, ibiAt);
    if (at > seconds) return;
    person_.AdvanceTo(PersonTime(at), StressLevel(options_.scenario, at));
    const bool sensorOn = SensorOn(options_.scenario, at);
    if (rawAt <= ibiAt) {
      ++rawIndex_;
      if (!sensorOn) continue;
      out.push_back({at, RawMessage(at, slowSignalsDue_), false});
      slowSignalsDue_ = false;
      if (options_.scenario == Scenario::Noisy && std::uniform_real_distribution<double>(0, 1)(random_) < kFaultChance)
        AddFault(at, out);
    } else {
      ++nextSecond_;
      slowSignalsDue_ = true;  // slow signals ride on the next raw message
      out.push_back({at, sensorOn ? IbiHrvMessage(at) : Heartbeat(at), false});
    }
  }
}

std::string RelaySimulator::RawMessage(double seconds, bool withSlowSignals) {
  std::string text;
  auto it = std::back_inserter(text);
  const double conductance = person_.SkinConductanceMicroSiemens();
  double pulse = person_.PulseWave();
  if (options_.scenario == Scenario::Noisy) pulse += std::normal_distribution<double>(0, 25)(random_);
  fmt::format_to(it, R"({{"srl":"{}","err":"0","values":[{{"tmr":"{}","bv":"{}","gs":"{}","bpH":"{}","re2":"{}")",
                 options_.serial, Round(seconds * 1000), Round(pulse), Round(conductance * 100),
                 Round(person_.Focus()), Round(2048 + 400 * person_.BreathingWave()));
  if (withSlowSignals) {
    fmt::format_to(it, R"(,"re":"{:.1f}","sp2":"{}","pr":"{}","tmp":"{}","co2":"{}","mm":"{}","pr3":"{}","rs1":"{}","rs2":"{}")",
                   person_.OxygenPercent(), Round(person_.OxygenPercent()), Round(person_.PerfusionPercent() * 1000),
                   Round(person_.SkinTemperatureCelsius() * 100), Round(person_.EndTidalCo2()),
                   Round(person_.MeanArterialPressure()), Round(person_.SystolicPressure()),
                   Round(1000 / conductance), Round(1000 / (conductance * 1.04)));
  }
  text += "}]}";
  return text;
}

std::string RelaySimulator::IbiHrvMessage(double seconds) {
  const std::vector<Beat> epochBeats = person_.RecentBeats(kEpochSeconds);
  const std::vector<Beat> allBeats(person_.beats().begin(), person_.beats().end());
  const HrvMeasures epoch = AnalyseBeats(epochBeats);
  const HrvMeasures total = AnalyseBeats(allBeats);

  std::string text;
  auto it = std::back_inserter(text);
  fmt::format_to(it, R"({{"srl":"{}","err":"0","values":[{{"tmr":"{}","hr":"{}")", options_.serial,
                 Round(seconds * 1000), Round(person_.HeartRate()));
  const auto& beats = person_.beats();
  const char* names[] = {"t1", "t2", "t3", "t4"};
  for (std::size_t i = 0; i < 4 && i < beats.size(); ++i)
    fmt::format_to(it, R"(,"{}":"{}")", names[i], Round(beats[beats.size() - 1 - i].rrMs));
  // The simulator's own extras: sensor quality, breathing rate, direction and phase, the
  // sinus arrhythmia swing of the last breath, and the message version.
  double swing = 0;
  if (!epochBeats.empty()) {
    const double breathSeconds = 60 / person_.BreathsPerMinute();
    double low = 1e9, high = 0;
    for (const Beat& b : epochBeats)
      if (b.atSeconds >= PersonTime(seconds) - breathSeconds) low = std::min(low, b.rrMs), high = std::max(high, b.rrMs);
    swing = high > low ? high - low : 0;
  }
  const int quality = options_.scenario == Scenario::Noisy ? 82 : 98;
  fmt::format_to(it, R"(,"s":"{}","p1":"{}","p1_d":"{}","p1_p":"{}","p2":"{}","v":"1")", quality,
                 Round(person_.BreathsPerMinute()), person_.BreathingPhase() < 0.5 ? 1 : -1,
                 Round(person_.BreathingPhase() * 100) % 100, Round(swing));
  fmt::format_to(it, R"(,"m_r_e":"{:.1f}","m_r_t":"{:.1f}","sd_e":"{:.1f}","sd_t":"{:.1f}","rm_e":"{:.1f}","rm_t":"{:.1f}","n50_e":"{}","n50_t":"{}")",
                 epoch.meanRrMs, total.meanRrMs, epoch.sdnnMs, total.sdnnMs, epoch.rmssdMs, total.rmssdMs, epoch.nn50,
                 total.nn50);
  if (epoch.hasSpectrum) {
    fmt::format_to(it,
                   R"(,"l_d_hf_p_e":"{:.2f}","h_p_e":"{:.3f}","h_po_e":"{:.1f}","h_p_nu_e":"{:.1f}","h_p_p_e":"{:.1f}","l_p_e":"{:.1f}","l_po_e":"{:.3f}","l_p_nu_e":"{:.1f}","l_p_p_e":"{:.1f}","v_p_e":"{:.1f}","v_p_p_e":"{:.1f}")",
                   epoch.LfHf(), epoch.hfPeakHz, epoch.hfPower, epoch.HfNormalized(), epoch.HfPercent(), epoch.lfPower,
                   epoch.lfPeakHz, epoch.LfNormalized(), epoch.LfPercent(), epoch.vlfPower, epoch.VlfPercent());
  }
  if (total.hasSpectrum) {
    fmt::format_to(it,
                   R"(,"l_d_hf_p_t":"{:.2f}","h_p_t":"{:.3f}","h_p_nu_t":"{:.1f}","h_p_p_t":"{:.1f}","l_p_t":"{:.1f}","l_p_nu_t":"{:.1f}","l_p_p_t":"{:.1f}","v_p_t":"{:.1f}")",
                   total.LfHf(), total.hfPeakHz, total.HfNormalized(), total.HfPercent(), total.lfPower,
                   total.LfNormalized(), total.LfPercent(), total.vlfPower);
  }
  text += "}]}";
  return text;
}

std::string RelaySimulator::Heartbeat(double seconds) const {
  return fmt::format(R"({{"srl":"{}","status":"sensor_lost","tmr":"{}"}})", options_.serial, Round(seconds * 1000));
}

void RelaySimulator::AddFault(double seconds, std::vector<SimulatedMessage>& out) {
  const std::string good = RawMessage(seconds, false);
  const std::string tmr = std::to_string(Round(seconds * 1000));
  switch (std::uniform_int_distribution<int>(0, 8)(random_)) {
    case 0:  // cut short in transit
      out.push_back({seconds, good.substr(0, good.size() / 2), false});
      break;
    case 1:
      out.push_back({seconds, fmt::format(R"({{"srl":"{}","err":"2","err_msg":"sensor_saturated","values":[]}})", options_.serial), false});
      break;
    case 2:
      out.push_back({seconds, R"({"err":"7","err_msg":"","values":[{"bv":"0"}]})", false});
      break;
    case 3:
      out.push_back({seconds, R"({"type":"heartbeat"})", false});
      break;
    case 4:
      out.push_back({seconds, good, true});
      break;
    case 5:  // a length prefix in front of the object
      out.push_back({seconds, std::to_string(good.size()) + good, false});
      break;
    case 6:  // bare JSON numbers instead of texts
      out.push_back({seconds, fmt::format(R"({{"values":[{{"tmr":{},"bv":{},"gs":{}}}]}})", tmr,
                                          Round(person_.PulseWave()), Round(person_.SkinConductanceMicroSiemens() * 100)),
                     false});
      break;
    case 7:  // unreadable and contradictory members
      out.push_back({seconds, R"({"values":[{"bv":"n/a","gs":"--","re":"150","pr":"5000","pr2":"3000"}]})", false});
      break;
    default:
      out.push_back({seconds, R"({"srl":"?","values":null})", false});
      break;
  }
}

}  // namespace vantrel::relay::simulator
