#include "world/register.hpp"

#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

void RegisterWorldComponents(vorn::ComponentRegistry& registry) {
  registry.Add<VantrelVornRuntime>("VantrelVornRuntime");
}

}  // namespace vantrel
