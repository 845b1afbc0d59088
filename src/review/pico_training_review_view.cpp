#include "review/pico_training_review_view.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "review/report_reading.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/renderable.hpp"

namespace vantrel::pico {

using vorn::Node;

void PicoTrainingReviewView::Initialize(std::string_view json, bool he, Node* head, vorn::Shader* materialShader,
                                        std::function<void()> onRead) {
  hebrew = he;
  shader = materialShader;
  acknowledge = std::move(onRead);
  readyAt = engine().time().unscaledTime() + kStartDelay;

  ReportReading reading = ReadReport(json);
  for (const std::string& problem : reading.problems)
    engine().console().LogWarning(fmt::format("[PicoTrainingReview] Training report: {}", problem));
  report = std::move(reading.report);

  viewer = head;
  if (head)
    node().SetPositionAndRotation(head->position() + kDistance * head->forward(),
                                  vorn::math::LookRotation(head->forward(), vorn::math::Up()));
  else
    node().SetPositionAndRotation(kDistance * vorn::math::Forward(), vorn::math::Identity());

  controllers = scene().FindObjectOfType<xr::Controllers>();
  for (int hand = 0; hand < xr::kHandCount; ++hand) {
    const std::string name = "ReviewPointer" + std::to_string(hand);
    auto& line = scene().CreateNode(name, &node()).AddComponent<vorn::LineRenderer>();
    line.SetUseWorldSpace(true);
    line.SetPositionCount(2);
    line.SetSharedMaterial(&NewMaterial(name, kRayIdleColor));
    line.SetStartWidth(0.003f);
    line.SetEndWidth(0.002f);
    line.SetEnabled(false);
    rays[hand] = &line;
  }
  Draw();
}

void PicoTrainingReviewView::NextPage() {
  if (finished) return;
  page = (page + 1) % static_cast<int>(report.pages.size());
  Draw();
  readyAt = engine().time().unscaledTime() + kPageDelay;
}

void PicoTrainingReviewView::ConfirmRead() {
  if (finished) return;
  finished = true;
  engine().console().Log(
      fmt::format("[PicoTrainingReview] Acknowledged on page {} / {}", page + 1, report.pages.size()));
  if (acknowledge) acknowledge();
}

void PicoTrainingReviewView::Activate(const vorn::Collider* target) {
  if (!target) return;
  if (target == doneButton.get())
    ConfirmRead();
  else if (target == nextButton.get())
    NextPage();
}

void PicoTrainingReviewView::OnApplicationPause(bool) {
  // Whatever was under way when the headset came off starts over.
  gazeTarget.reset();
  dwell = 0;
  released = {};
  readyAt = engine().time().unscaledTime() + kResumeDelay;
}

void PicoTrainingReviewView::OnDestroy() { ReleaseMaterials(node()); }

void PicoTrainingReviewView::ReleaseMaterials(Node& root) {
  vorn::Engine& engine = root.scene().engine();
  // Through the nodes' own component lists: when a whole tree is destroyed, the children's
  // renderers are already retired (and hidden from component lookups) by the time the
  // view's OnDestroy runs.
  std::vector<Node*> stack{&root};
  while (!stack.empty()) {
    Node& node = *stack.back();
    stack.pop_back();
    const auto components = node.components();
    const bool text = std::any_of(components.begin(), components.end(),
                                  [](const auto& c) { return dynamic_cast<const vorn::TextMesh*>(c.get()); });
    if (!text)
      for (const auto& component : components)
        if (const auto* renderer = dynamic_cast<const vorn::Renderable*>(component.get()))
          if (vorn::Material* material = renderer->sharedMaterial()) engine.Destroy(*material);
    for (const auto& child : node.children()) stack.push_back(child.get());
  }
}

}  // namespace vantrel::pico
