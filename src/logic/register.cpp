#include "logic/register.hpp"

#include "logic/pico_demo_runtime.hpp"
#include "logic/simulator_signal_input_source.hpp"

namespace vantrel {

void RegisterLogicComponents(vorn::ComponentRegistry& registry) {
  registry.Add<pico::PicoDemoRuntime>("PicoDemoRuntime");
  registry.Add<quest::signals::SimulatorSignalInputSource>("SimulatorSignalInputSource");
}

}  // namespace vantrel
