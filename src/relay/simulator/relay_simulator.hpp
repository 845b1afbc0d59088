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
  };

  explicit RelaySimulator(Options options);
  void Advance(double seconds, std::vector<SimulatedMessage>& out) override;

  // The stress level the scenario asks for at `seconds` (0 calm, 1 stressed).
  static double StressLevel(Scenario scenario, double seconds);
  // False while the scenario's sensor is off.
  static bool SensorOn(Scenario scenario, double seconds);

  const Physiology& person() const { return person_; }

 private:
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
