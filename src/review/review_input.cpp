// The person's input to the review card, once per frame after all updates: each controller's
// ray and TRIGGER, then the gaze dwell, which counts only while no controller ray rests on a
// button. A trigger acts only after it has been seen up since its last use (so one held when
// the card appears, or when a controller connects, does nothing until let go), and no button
// responds before readyAt; a press waiting for readyAt fires then if still held on a button.
#include <limits>

#include "interaction/pico_vr_drag.hpp"
#include "review/pico_training_review_view.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/physics/collider.hpp"

namespace vantrel::pico {

void PicoTrainingReviewView::LateUpdate() {
  if (finished) return;
  const float now = engine().time().unscaledTime();
  if (!controllers) controllers = scene().FindObjectOfType<xr::Controllers>();
  const auto* sdk = engine().services().Get<xr::Headset>();
  bool controllerOnButton = false;
  for (int hand = 0; hand < xr::kHandCount; ++hand) {
    controllerOnButton |= HandleController(sdk, hand, now);
    if (finished) return;  // the rays keep what they showed
  }
  HandleGaze(controllerOnButton, now);
}

bool PicoTrainingReviewView::HandleController(const xr::Headset* sdk, int hand, float now) {
  vorn::Node* model = controllers ? controllers->model(hand) : nullptr;
  if (!sdk || !model || !sdk->ControllerLinked() || !sdk->ControllerConnected(hand)) {
    HideRay(hand);
    released[hand] = false;
    return false;
  }
  const bool held = sdk->GetKey(hand, xr::Key::Trigger);
  if (!held) released[hand] = true;
  const vorn::Ray ray = PicoVrDrag::ControllerRay(*model);
  vorn::Vector3 end;
  const vorn::Collider* button = Pick(ray, end);
  ShowRay(hand, ray.origin, end, button != nullptr);
  if (held && button && released[hand] && now >= readyAt) {
    released[hand] = false;
    Activate(button);
  }
  return button != nullptr;
}

void PicoTrainingReviewView::HandleGaze(bool controllerOnButton, float now) {
  const vorn::Node* head = viewer.get();
  if (!head) return;
  vorn::Vector3 end;
  vorn::Collider* looked = Pick(vorn::Ray(head->position(), head->forward()), end);
  if (controllerOnButton || now < readyAt || !looked) {
    gazeTarget.reset();
    dwell = 0;
    return;
  }
  if (looked != gazeTarget.get()) {
    gazeTarget = looked;
    dwell = 0;
  }
  dwell += engine().time().unscaledDeltaTime();
  if (dwell >= kGazeSeconds) {
    dwell = 0;
    Activate(looked);
  }
}

vorn::Collider* PicoTrainingReviewView::Pick(const vorn::Ray& ray, vorn::Vector3& point) const {
  point = ray.GetPoint(kRayIdleLength);
  vorn::Collider* best = nullptr;
  float nearest = std::numeric_limits<float>::infinity();
  // The paging button first: it keeps a tie.
  for (vorn::Collider* button : {nextButton.get(), doneButton.get()}) {
    vorn::RaycastHit hit;
    if (!button || !button->Raycast(ray, hit, kPickDistance) || hit.distance >= nearest) continue;
    best = button;
    nearest = hit.distance;
    point = hit.point;
  }
  return best;
}

void PicoTrainingReviewView::ShowRay(int hand, const vorn::Vector3& from, const vorn::Vector3& to, bool onButton) {
  vorn::LineRenderer* line = rays[hand].get();
  if (!line) return;
  line->SetEnabled(true);
  line->SetPosition(0, from);
  line->SetPosition(1, to);
  const vorn::Color& color = onButton ? kRayOnButtonColor : kRayIdleColor;
  if (vorn::Material* material = line->sharedMaterial(); material && material->color() != color)
    material->SetColor(color);
}

void PicoTrainingReviewView::HideRay(int hand) {
  if (vorn::LineRenderer* line = rays[hand].get()) line->SetEnabled(false);
}

}  // namespace vantrel::pico
