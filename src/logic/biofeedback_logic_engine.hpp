#pragma once
// Maps a normalised signal state onto scene reactions: picks the active rule and interpolates
// every intensity and colour between the profile's stressed and calm ends by the smoothed calm.
// Pure: nothing is kept between calls, and the signal is only read.
#include "logic/biofeedback_reaction_state.hpp"
#include "logic/biofeedback_rule_profile.hpp"
#include "logic/normalized_signal_state.hpp"

namespace vantrel::quest::logic {

class BiofeedbackLogicEngine {
 public:
  // Without a profile the result is BiofeedbackReactionState::SafeDefault().
  static BiofeedbackReactionState Evaluate(const signals::NormalizedSignalState& signal,
                                           const BiofeedbackRuleProfile* profile);
};

}  // namespace vantrel::quest::logic
