#include "review/register.hpp"

#include "review/pico_training_review_preview.hpp"

namespace vantrel::pico {

void RegisterReviewComponents(vorn::ComponentRegistry& registry) {
  registry.Add<PicoTrainingReviewPreview>("PicoTrainingReviewPreview");
}

}  // namespace vantrel::pico
