#pragma once
// A synthetic source: a calm level that follows a slow sine wave (or a fixed manual value),
// turned into plausible heart rate, variability, skin response and breathing.
#include <string>

#include <boost/describe/class.hpp>

#include "logic/signal_input_source.hpp"
#include "vorn/core/component.hpp"

namespace vantrel::quest::signals {

class SimulatorSignalInputSource final : public vorn::Component, public ISignalInputSource {
 public:
  bool UseAutoWave = true;
  float ManualCalm = 0.55f;
  float WaveSpeed = 0.18f;  // cycles per second
  float WaveAmplitude = 0.28f;
  float BaseCalm = 0.58f;

  const std::string& Status() const override { return status; }
  bool IsConnected() const override { return isConnected; }
  void InitializeSource() override;
  void ShutdownSource() override;
  // Always delivers, connected or not: the wave is a function of scene time.
  bool TryReadLatest(SignalSample& sample) override;

  BOOST_DESCRIBE_CLASS(SimulatorSignalInputSource, (vorn::Component),
                       (UseAutoWave, ManualCalm, WaveSpeed, WaveAmplitude, BaseCalm), (), ())

 private:
  std::string status;
  bool isConnected = false;
};

}  // namespace vantrel::quest::signals
