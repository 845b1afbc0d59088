#pragma once
// The end of a movie session as the training leaves it for the review: the desktop host, the
// simulated headset fed frame by frame, the camera rig with its head, the SDK's controllers and
// a drag controller suspended for the review; the catalogue and fonts of the program. Open()
// adds the review view as the training does.
#include <filesystem>
#include <string>
#include <string_view>

#include "../interaction/drag_session.hpp"
#include "review/pico_training_review_view.hpp"
#include "text/pico_localization.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vantrel::pico::testing {

// A report of one page titled `title` with `rows` rows labelled "Row 0", "Row 1", ...
inline std::string ReportWithRows(int rows, std::string_view title = "Breathing") {
  std::string json = R"({"title": "Summary", "next": "More", "done": "Done", "score": 72, "pages": [{"title": ")" +
                     std::string(title) + R"(", "note": "Slow and even", "rows": [)";
  for (int i = 0; i < rows; ++i)
    json += (i ? ", " : "") + std::string(R"({"label": "Row )") + std::to_string(i) + R"(", "baseline": ")" +
            std::to_string(60 + i) + R"( bpm", "training": ")" + std::to_string(50 + i) + R"( bpm"})";
  return json + "]}]}";
}

class ReviewSession {
 public:
  explicit ReviewSession(const std::filesystem::path& dataDirectory, std::string_view language = "en")
      : session(dataDirectory) {
    engine.resources().AddRoot(VANTREL_ASSETS_DIR);
    engine.resources().AddRoot(VANTREL_SOURCE_DIR "/build/assets");
    PicoLocalization::Reset();
    PicoLocalization::Attach(engine);
    PicoLocalization::Language = PicoLocalization::Normalize(language);
    session.drag->SuspendForReview();
  }
  ~ReviewSession() { PicoLocalization::Reset(); }

  // The view on a new "PicoTrainingReview" node, initialised with `json`; acknowledgements
  // are counted in `acknowledged`.
  PicoTrainingReviewView& Open(std::string_view json, bool withHead = true) {
    view = &engine.scene().CreateNode("PicoTrainingReview").AddComponent<PicoTrainingReviewView>();
    view->Initialize(json, PicoLocalization::Rtl(), withHead ? session.head : nullptr,
                     vorn::Shader::Find(engine, "Vantrel/Graph"), [this] { ++acknowledged; });
    return *view;
  }

  void Frame(int count = 1) { session.Frame(count); }
  // Frames until `seconds` of run time have passed.
  void Wait(double seconds) { Frame(static_cast<int>(seconds / kFrameSeconds + 0.5)); }

  // A node of the page shown now.
  vorn::Node* Shown(std::string_view name) const {
    vorn::Node* page = engine.scene().Find("ReviewPage");
    return page ? page->FindChild(name) : nullptr;
  }
  // What a text of the page shows (empty when there is no such text).
  std::string Text(std::string_view name) const {
    const vorn::Node* node = Shown(name);
    const auto* text = node ? node->GetComponent<vorn::TextMesh>() : nullptr;
    return text ? text->text() : std::string();
  }

  // Points controller `hand`'s ray from just in front of the person at a button of the page.
  void AimAt(int hand, std::string_view button) {
    session.Aim(hand, {hand == 0 ? -0.2f : 0.2f, 1.1f, 0.3f}, Shown(button)->position());
  }
  // Points it at the floor, away from the card.
  void AimAway(int hand) { session.Aim(hand, {hand == 0 ? -0.2f : 0.2f, 1.1f, 0.3f}, {0, 0, 1}); }
  void Trigger(int hand, bool held) { session.Trigger(hand, held); }
  // Lets a held trigger go for a frame and pulls it again, holding it.
  void PullAgain(int hand) {
    Trigger(hand, false);
    Frame();
    Trigger(hand, true);
    Frame();
  }
  // One short pull of the trigger, then long enough for the buttons to respond again.
  void Press(int hand) {
    Trigger(hand, true);
    Frame();
    Trigger(hand, false);
    Wait(PicoTrainingReviewView::kPageDelay + 0.1);
  }
  // Turns the head towards a node of the page (or anything else).
  void LookAt(const vorn::Vector3& target) {
    session.input.head.rotation = vorn::math::LookRotation(target - session.input.head.position);
  }
  void LookAt(std::string_view name) { LookAt(Shown(name)->position()); }

  DragSession session;
  vorn::Engine& engine = session.engine;
  PicoTrainingReviewView* view = nullptr;
  int acknowledged = 0;
};

}  // namespace vantrel::pico::testing
