#include "interaction/register.hpp"

#include "interaction/draggable_panels.hpp"

namespace vantrel {

void RegisterInteractionComponents(vorn::ComponentRegistry& registry) {
  registry.Add<pico::PicoDraggablePanels>("PicoDraggablePanels");
}

}  // namespace vantrel
