#pragma once
// The relay simulator's message stream: raw messages at a fixed rate and an IBI/HRV message
// once a second, from a synthetic person (physiology.hpp) whose stress level follows the
// chosen scenario.
//   calm         steady calm (slow breathing, high LF/HF)
//   stress       steady stress (fast breathing, low LF/HF, high skin conductance)
//   alternating  a five-minute swing from calm to stress and back, over and over
//   dropout      alternating, but the sensor stops for 10 s of every 45 (heartbeats only)
//   noisy        alternating, with malformed texts, error reports, heartbeats, binary frames
//                and odd but valid encodings mixed in
// The person comes with a few minutes already lived at the scenario's opening stress level (the
// same model, as someone who sat calmly before the session), so heart-rate variability, which
// needs 50 s of beats, is in the stream from its first second; a cold start has no beats yet.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "relay/simulator/message_source.hpp"
#include "relay/simulator/physiology.hpp"

namespace vantrel::relay::simulator {

enum class Scenario { Calm, Stress, Alternating, Dropout, Noisy };

std::optional<Scenario> ScenarioFromName(std::string_view name);
std::string_view NameOf(Scenario scenario);

class RelaySimulator final : public MessageSource {
 public:
  struct Options {
    Scenario scenario = Scenario::Alternating;
    double rawRate = 64;  // raw messages per second
    std::uint64_t seed = 1;
    std::string serial = "VANTREL-SIM-0001";
    // Seconds simulated before the stream starts; 0 starts cold. Five minutes fill every
    // measure's window, the whole recording's too.
    double historySeconds = kDefaultHistorySeconds;
  };
  static constexpr double kDefaultHistorySeconds = 300;

  explicit RelaySimulator(Options options);
  void Advance(double seconds, std::vector<SimulatedMessage>& out) override;

  // The stress level the scenario asks for at `seconds` (0 calm, 1 stressed).
  static double StressLevel(Scenario scenario, double seconds);
  // False while the scenario's sensor is off.
  static bool SensorOn(Scenario scenario, double seconds);

  const Physiology& person() const { return person_; }

 private:
  // The person's clock runs ahead of the stream's by the history.
  double PersonTime(double streamSeconds) const { return streamSeconds + options_.historySeconds; }
  std::string RawMessage(double seconds, bool withSlowSignals);
  std::string IbiHrvMessage(double seconds);
  std::string Heartbeat(double seconds) const;
  void AddFault(double seconds, std::vector<SimulatedMessage>& out);

  Options options_;
  Physiology person_;
  std::mt19937_64 random_;
  long long rawIndex_ = 0;  // the next raw sample
  long long nextSecond_ = 1;
  bool slowSignalsDue_ = true;
};

}  // namespace vantrel::relay::simulator
