#include "interaction/pico_vr_drag.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "interaction/horizontal_forward.hpp"
#include "interaction/pico_vr_layout.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"

namespace vantrel::pico {

using vorn::Node;
using vorn::Vector3;

void PicoVrDrag::Initialize(vorn::Shader* shader, Node* viewer) {
  layoutRevision = PicoVrLayout::Revision(engine());
  try {
    layoutPreferences = host::SharedPreferences(engine(), PicoVrLayout::Preferences);
  } catch (const std::exception&) {
    // Without a host each check goes the long way and warns, as the read above did.
  }
  if (viewer)
    layoutRotation = vorn::math::LookRotation(PicoChromaPlacement::HorizontalForward(viewer->forward()), vorn::math::Up());
  controllers = scene().FindObjectOfType<xr::Controllers>();
  for (int hand = 0; hand < xr::kHandCount; ++hand) {
    const std::string number = std::to_string(hand);
    Node& rayNode = scene().CreateNode("PicoDragRay" + number, &node());
    auto& line = rayNode.AddComponent<vorn::LineRenderer>();
    auto& material = engine().CreateAsset<vorn::Material>(shader, "PicoDragRay" + number);
    line.SetUseWorldSpace(true);
    line.SetPositionCount(2);
    line.SetSharedMaterial(&material);
    line.SetStartWidth(0.003f);
    line.SetEndWidth(0.002f);
    line.SetEnabled(false);

    Node& tip = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Sphere, "PicoDragTip" + number);
    tip.SetParent(&node(), false);
    // The tip must not catch ray tests of its own.
    if (auto* collider = tip.GetComponent<vorn::Collider>()) engine().DestroyImmediate(*collider);
    tip.GetComponent<vorn::MeshRenderer>()->SetSharedMaterial(&material);
    tip.SetActive(false);

    rays[hand] = &line;
    tips[hand] = &tip;
    rayMaterials[hand] = &material;
  }
}

void PicoVrDrag::Register(Node* root, std::function<void(const Vector3&)> move, std::function<Vector3()> getOffset,
                          std::function<void(const Vector3&)> restoreOffset) {
  if (!root) return;
  auto target = std::make_unique<Target>();
  target->root = root;
  std::vector<vorn::Renderable*> renderers;
  root->GetComponentsInChildren(renderers, true);
  target->renderers.assign(renderers.begin(), renderers.end());
  target->move = std::move(move);
  target->getOffset = std::move(getOffset);
  target->restoreOffset = std::move(restoreOffset);
  target->defaultLocal = root->localPosition();
  target->defaultWorld = root->position();
  target->key = root->name();
  targets.push_back(std::move(target));
  Vector3 offset;
  if (PicoVrLayout::TryLoad(engine(), targets.back()->key, offset)) Restore(*targets.back(), offset);
}

void PicoVrDrag::Restore(const Target& target, const Vector3& offset) {
  Node* root = target.root.get();
  if (!root) return;
  if (target.restoreOffset)
    target.restoreOffset(offset);
  else if (root->parent())
    root->SetLocalPosition(target.defaultLocal + offset);
  else
    root->SetPosition(target.defaultWorld + layoutRotation * offset);
}

void PicoVrDrag::FinishDrag() {
  // A drag that ends after the host changed the revision is not stored.
  if (held && held->root && PicoVrLayout::Revision(engine()) == layoutRevision) {
    const Node& root = *held->root;
    Vector3 offset;
    if (held->getOffset)
      offset = held->getOffset();
    else if (root.parent())
      offset = root.localPosition() - held->defaultLocal;
    else
      offset = vorn::math::Inverse(layoutRotation) * (root.position() - held->defaultWorld);
    PicoVrLayout::Save(engine(), held->key, offset);
  }
  held = nullptr;
  heldHand = -1;
}

void PicoVrDrag::RefreshLayout() {
  std::string revision =
      layoutPreferences ? PicoVrLayout::Revision(engine(), *layoutPreferences) : PicoVrLayout::Revision(engine());
  if (revision == layoutRevision) return;
  held = nullptr;
  heldHand = -1;
  layoutRevision = std::move(revision);
  // By index: a panel's restore callback may register another panel.
  for (size_t i = 0; i < targets.size(); ++i) Restore(*targets[i], Vector3(0));
}

void PicoVrDrag::SuspendForReview() {
  FinishDrag();
  HideBothPointers();
  suspended = true;
}

xr::Headset* PicoVrDrag::headset() const { return engine().services().Get<xr::Headset>(); }

void PicoVrDrag::LateUpdate() {
  if (suspended) return;
  const float now = engine().time().unscaledTime();
  if (now >= nextLayoutCheck) {
    nextLayoutCheck = now + kLayoutCheckInterval;
    RefreshLayout();
  }
  const xr::Headset* sdk = headset();
  if (paused || !sdk || !sdk->ControllerLinked()) {
    FinishDrag();
    connectedBefore = {};
    HideBothPointers();
    return;
  }
  if (!controllers) controllers = scene().FindObjectOfType<xr::Controllers>();
  UpdateReach();
  for (int hand = 0; hand < xr::kHandCount; ++hand) {
    Node* model = controllers ? controllers->model(hand) : nullptr;
    if (model && sdk->ControllerConnected(hand)) {
      HideSdkPointers(*model);
      const bool down = sdk->GetKey(hand, xr::Key::Trigger);
      // A press edge: never on the first usable frame, so a trigger held while the controller
      // comes up grabs nothing until it is pressed again.
      const bool pressed = down && connectedBefore[hand] && !wasHeld[hand];
      connectedBefore[hand] = true;
      wasHeld[hand] = down;
      ProcessPointer(hand, ControllerRay(*model), pressed, down);
    } else {
      HidePointer(hand);
      connectedBefore[hand] = false;
      wasHeld[hand] = false;
      if (heldHand == hand) FinishDrag();
    }
  }
  std::erase_if(targets, [this](const std::unique_ptr<Target>& target) {
    if (target->root) return false;
    if (held == target.get()) {
      held = nullptr;
      heldHand = -1;
    }
    return true;
  });
}

void PicoVrDrag::UpdateReach() {
  placements.clear();
  reach.resize(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) reach[i] = Reach(*targets[i]);
}

void PicoVrDrag::ProcessPointer(int hand, const vorn::Ray& ray, bool pressed, bool down) {
  if (held && heldHand == hand) {
    Node* root = held->root.get();
    if (down && root && root->activeInHierarchy()) {
      const Vector3 position = ray.GetPoint(heldDistance) + grabOffset;
      if (held->move)
        held->move(position);
      else
        root->SetPosition(position);
      UpdateReach();  // a panel's move may carry others with it
    } else {
      FinishDrag();
    }
  }
  float distance = kMaxDistance;
  Target* picked = Nearest(ray, distance, reach);
  if (picked && !held && pressed) {
    held = picked;
    heldHand = hand;
    heldDistance = vorn::math::Clamp(distance, kMinHoldDistance, kMaxDistance);
    grabOffset = picked->root->position() - ray.GetPoint(heldDistance);
  }
  const bool dragging = held && heldHand == hand;
  ShowPointer(hand, ray, dragging ? heldDistance : distance,
              dragging ? kDraggingColor : picked ? kTargetColor : kIdleColor);
}

void PicoVrDrag::ShowPointer(int hand, const vorn::Ray& ray, float distance, const vorn::Color& color) {
  const Vector3 end = ray.GetPoint(distance);
  if (vorn::LineRenderer* line = rays[hand].get()) {
    line->SetEnabled(true);
    line->SetPosition(0, ray.origin);
    line->SetPosition(1, end);
  }
  if (vorn::Material* material = rayMaterials[hand].get(); material && material->color() != color)
    material->SetColor(color);
  if (Node* tip = tips[hand].get()) {
    tip->SetActive(true);
    tip->SetPosition(end);
    tip->SetLocalScale(Vector3(vorn::math::Clamp(0.005f * distance, 0.006f, 0.035f)));
  }
}

void PicoVrDrag::HideSdkPointers(Node& model) {
  for (std::string_view name : xr::Controllers::kPointerVisualNames) {
    Node* visual = model.FindChild(name);
    if (!visual) continue;
    const auto seen = std::find_if(sdkVisuals.begin(), sdkVisuals.end(),
                                   [visual](const auto& entry) { return entry.first.get() == visual; });
    if (seen == sdkVisuals.end()) sdkVisuals.emplace_back(visual, visual->activeSelf());
    visual->SetActive(false);
  }
}

void PicoVrDrag::HidePointer(int hand) {
  if (vorn::LineRenderer* line = rays[hand].get()) line->SetEnabled(false);
  if (Node* tip = tips[hand].get()) tip->SetActive(false);
}

void PicoVrDrag::HideBothPointers() {
  for (int hand = 0; hand < xr::kHandCount; ++hand) HidePointer(hand);
}

void PicoVrDrag::OnApplicationPause(bool pausedNow) {
  paused = pausedNow;
  FinishDrag();
  connectedBefore = {};
  HideBothPointers();
}

void PicoVrDrag::OnDestroy() {
  FinishDrag();
  for (const auto& [visual, wasActive] : sdkVisuals)
    if (visual) visual->SetActive(wasActive);
  sdkVisuals.clear();
  for (int hand = 0; hand < xr::kHandCount; ++hand) {
    if (Node* ray = rays[hand] ? &rays[hand]->node() : nullptr) engine().Destroy(*ray);
    if (Node* tip = tips[hand].get()) engine().Destroy(*tip);
    if (vorn::Material* material = rayMaterials[hand].get()) engine().Destroy(*material);
  }
}

}  // namespace vantrel::pico
