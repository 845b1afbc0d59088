#include "vorn/core/component.hpp"

#include "vorn/core/engine.hpp"
#include "vorn/core/node.hpp"

namespace vorn {

Component::~Component() = default;

Scene& Component::scene() const { return node_->scene(); }
Engine& Component::engine() const { return node_->scene().engine(); }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && node_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!awoken_ || destroyed_) return;
  if (enabled && node_->activeInHierarchy())
    engine().Activate(*this);
  else if (!enabled)
    engine().Deactivate(*this);
}

void Component::StartCoroutine(Routine routine) { engine().StartRoutine(*this, std::move(routine)); }

}  // namespace vorn
