#pragma once
// The demonstration scene's controller: no sensor, no relay, no host. Every frame a simulated
// sample goes through the normalisation pipeline and the rule engine, and the result colours
// and scales the orb, colours the floor and updates a status label that says plainly that the
// data is simulated. Every reference is optional. When the application quits it reports how
// long each rule was active.
#include <string>
#include <string_view>

#include <boost/describe/class.hpp>

#include "logic/biofeedback_logic_engine.hpp"
#include "logic/rule_active_time.hpp"
#include "logic/signal_processing_pipeline.hpp"
#include "logic/simulator_signal_input_source.hpp"
#include "vorn/core/component.hpp"
#include "vorn/render/renderable.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico {

class PicoDemoRuntime final : public vorn::Component {
 public:
  vorn::Handle<vorn::Renderable> Orb;
  vorn::Handle<vorn::Renderable> Floor;
  vorn::Handle<vorn::TextMesh> StatusLabel;

  // Scene time each rule has been active so far.
  double RuleActiveSeconds(std::string_view rule) const { return ruleTime.Seconds(rule); }
  // The reaction shown in the latest frame (the safe default before the first one).
  const quest::logic::BiofeedbackReactionState& LastReaction() const { return lastReaction; }

  BOOST_DESCRIBE_CLASS(PicoDemoRuntime, (vorn::Component), (Orb, Floor, StatusLabel), (), ())

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  vorn::Handle<quest::signals::SimulatorSignalInputSource> _simulator;
  vorn::Handle<quest::logic::BiofeedbackRuleProfile> _profile;
  quest::signals::SignalProcessingPipeline _pipeline;
  vorn::Handle<vorn::Material> _orbMaterial;
  vorn::Handle<vorn::Material> _floorMaterial;

  quest::signals::SignalSample sample;
  quest::logic::BiofeedbackReactionState lastReaction = quest::logic::BiofeedbackReactionState::SafeDefault();
  RuleActiveTime ruleTime;
  std::string labelText;  // reused every frame, so setting the label does not allocate
};

}  // namespace vantrel::pico
