/*
 * Opens the training review: takes the interface language and the report from the host activity,
 * then creates a scene node whose view receives both. The two host calls are caught separately, so
 * losing one does not lose the other. The language is set before the view is initialized.
 */
#include "review/pico_training_review_preview.hpp"

#include <string>

#include <fmt/format.h>

#include "host/host_activity.hpp"
#include "review/pico_training_review_view.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/core/type_name.hpp"

namespace vantrel::pico {
namespace {

// typeid on the reference yields the thrown object's own class, so the log names that rather than
// std::exception.
void Warn(vorn::Engine& engine, std::string_view what, const std::exception& e) {
  engine.console().LogWarning(
      fmt::format("[PicoTrainingReview] {}: {}: {}", what, vorn::ShortTypeName(typeid(e)), e.what()));
}

}  // namespace

void PicoTrainingReviewPreview::Start() {
  vorn::Engine& engine = this->engine();
  // Without a host the card still opens, in the current language with the default report.
  try {
    PicoLocalization::Language = PicoLocalization::Normalize(host::FetchActivity(engine)->getUiLanguage());
  } catch (const android::AndroidJavaException& e) {
    Warn(engine, "no interface language from the host", e);
  }
  // Stays empty when the host call throws.
  std::string report;
  try {
    report = host::FetchActivity(engine)->beginTrainingReview();
  } catch (const android::AndroidJavaException& e) {
    Warn(engine, "no training report from the host", e);
  }
  auto& view = scene().CreateNode("PicoTrainingReview").AddComponent<PicoTrainingReviewView>();
  view.Initialize(report, PicoLocalization::Rtl(), Head.get(), MaterialShader.get(),
                  [&engine] { host::FetchActivity(engine)->completeVrExit(); });
}

}  // namespace vantrel::pico
