#include "desktop/host/host_timeline.hpp"

#include <algorithm>

namespace desktop {

HostTimeline::HostTimeline(std::vector<HostAction> actions, std::optional<double> reviewRequestAfterSeconds)
    : actions_(std::move(actions)) {
  if (reviewRequestAfterSeconds) {
    HostAction request;
    request.at = *reviewRequestAfterSeconds;
    request.kind = HostAction::Kind::RequestReview;
    actions_.push_back(request);
  }
  std::stable_sort(actions_.begin(), actions_.end(), [](auto& a, auto& b) { return a.at < b.at; });
  done_.assign(actions_.size(), false);
}

}  // namespace desktop
