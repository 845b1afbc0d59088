#include "component_catalog.hpp"

#include "interaction/register.hpp"
#include "logic/register.hpp"
#include "relay/register.hpp"
#include "review/register.hpp"
#include "telemetry/register.hpp"
#include "text/register.hpp"
#include "training/register.hpp"
#include "world/register.hpp"
#include "xr/components.hpp"

// One line per feature folder: its Register<Feature>Components function.

namespace vantrel::app {

void RegisterAllComponents(vorn::ComponentRegistry& registry) {
  xr::RegisterXrComponents(registry);
  RegisterRelayComponents(registry);
  RegisterLogicComponents(registry);
  pico::RegisterTextComponents(registry);
  RegisterTelemetryComponents(registry);
  RegisterWorldComponents(registry);
  RegisterInteractionComponents(registry);
  pico::RegisterReviewComponents(registry);
  pico::RegisterTrainingComponents(registry);
}

}  // namespace vantrel::app
