#include "logic/pico_demo_runtime.hpp"

#include <iterator>

#include <fmt/format.h>

#include "logic/two_decimals.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"

namespace vantrel::pico {

using quest::logic::BiofeedbackLogicEngine;
using quest::logic::BiofeedbackRuleProfile;
using quest::signals::SignalInputMode;
using quest::signals::SimulatorSignalInputSource;

void PicoDemoRuntime::Awake() {
  _profile = &engine().CreateAsset<BiofeedbackRuleProfile>();
  _simulator = &node().AddComponent<SimulatorSignalInputSource>();
  _simulator->InitializeSource();
  // Private instances, so tinting this orb and floor leaves any shared material alone.
  if (Orb) _orbMaterial = Orb->material();
  if (Floor) _floorMaterial = Floor->material();
}

void PicoDemoRuntime::Update() {
  if (!_simulator || !_simulator->TryReadLatest(sample)) return;
  const quest::signals::NormalizedSignalState state = _pipeline.Process(sample, SignalInputMode::Simulator);
  lastReaction = BiofeedbackLogicEngine::Evaluate(state, _profile.get());
  ruleTime.Add(lastReaction.ActiveRule, engine().time().deltaTime());

  if (_orbMaterial) _orbMaterial->SetColor(lastReaction.AccentColor);
  if (_floorMaterial) _floorMaterial->SetColor(lastReaction.FloorColor);
  if (Orb) Orb->node().SetLocalScale(vorn::Vector3(lastReaction.OrbScale));
  if (StatusLabel) {
    labelText.clear();
    fmt::format_to(std::back_inserter(labelText), "Vantrel PICO Neo 2\nSIMULATED DATA - NO SENSOR\nDemo response: {}",
                   TwoDecimals{state.SmoothedCalm});
    StatusLabel->SetText(labelText);
  }
}

void PicoDemoRuntime::OnApplicationQuit() {
  engine().console().Log(fmt::format("[PicoDemo] Rule active time: {}", ruleTime.Summary()));
}

void PicoDemoRuntime::OnDestroy() {
  if (_simulator) _simulator->ShutdownSource();
  if (_profile) engine().Destroy(*_profile);
  if (_orbMaterial) engine().Destroy(*_orbMaterial);
  if (_floorMaterial) engine().Destroy(*_floorMaterial);
}

}  // namespace vantrel::pico
