#include "interaction/register.hpp"

#include "interaction/drag_demo_panels.hpp"

namespace vantrel {

void RegisterInteractionComponents(vorn::ComponentRegistry& registry) {
  registry.Add<pico::PicoDragDemoPanels>("PicoDragDemoPanels");
}

}  // namespace vantrel
