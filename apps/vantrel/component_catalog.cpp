#include "component_catalog.hpp"

// One line per feature folder: its Register<Feature>Components function.

namespace vantrel::app {

void RegisterAllComponents(vorn::ComponentRegistry& registry) {
  (void)registry;
}

}  // namespace vantrel::app
