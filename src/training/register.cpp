/*
 * Makes PicoPanoramicTraining available to scene files under its own name, through the registry
 * passed in.
 */
#include "training/register.hpp"

#include "training/pico_panoramic_training.hpp"

namespace vantrel::pico {

void RegisterTrainingComponents(vorn::ComponentRegistry& registry) {
  registry.Add<PicoPanoramicTraining>("PicoPanoramicTraining");
}

}  // namespace vantrel::pico
