#pragma once
// The scripted host's timeline: the "host" entries of an input script (host_script.hpp) and a
// review request at a set time, in time order, each done once at the start of the first frame
// that reaches it.
#include <optional>
#include <vector>

#include "desktop/host/host_script.hpp"
#include "vorn/core/time.hpp"

namespace desktop {

class HostTimeline {
 public:
  HostTimeline(std::vector<HostAction> actions, std::optional<double> reviewRequestAfterSeconds);

  // Calls `perform` with every action that is due at `time` and not done yet, in time order.
  template <class Perform>
  void RunDue(const vorn::Time& time, Perform&& perform) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
      if (done_[i]) continue;
      if (actions_[i].at > xr::simulated::ScriptTime(actions_[i].unit, time)) continue;
      done_[i] = true;
      perform(actions_[i]);
    }
  }

 private:
  std::vector<HostAction> actions_;
  std::vector<bool> done_;
};

}  // namespace desktop
