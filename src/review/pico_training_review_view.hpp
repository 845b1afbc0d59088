#pragma once
// The paged training summary that ends a movie session: a card floating in front of the head
// with the host's report (title, score, a baseline / training table, explanation, footer), a
// paging button, an acknowledgement button and a page counter. A button is pressed with a
// hand controller's ray and TRIGGER, or, while no controller ray rests on a button, by looking
// at it for three seconds. Acknowledging calls back once; from then on nothing responds.
//
// The view is placed once and never follows the head. It owns every node and material it
// makes, all under its own node, and frees the materials when a page is redrawn and when it is
// destroyed.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"
#include "vorn/physics/box_collider.hpp"
#include "vorn/physics/ray.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/text/text_mesh.hpp"
#include "xr/controllers.hpp"
#include "xr/headset.hpp"

namespace vantrel::pico {

class PicoTrainingReviewView final : public vorn::Component {
 public:
  // The host's report, read by field name; values are shown exactly as the host formats them.
  struct Row {
    std::string label;
    std::string baseline;
    std::string training;
  };
  struct Page {
    std::string title;
    std::string note;
    std::vector<Row> rows;
  };
  struct Report {
    std::string title;
    std::string scoreLabel;
    std::string noScore;
    std::string baselineLabel;
    std::string trainingLabel;
    std::string next;
    std::string done;
    std::string footer;
    std::int32_t score = -1;  // out of 100; negative: no score
    std::vector<Page> pages;
  };

  static constexpr int kRowsPerPage = 4;
  static constexpr float kDistance = 2.2f;     // from the head, metres
  static constexpr float kStartDelay = 1.25f;  // seconds before any button responds
  static constexpr float kPageDelay = 0.4f;    // after paging
  static constexpr float kResumeDelay = 0.5f;  // after pause and resume
  static constexpr float kGazeSeconds = 3.0f;  // dwell that presses a looked-at button
  static constexpr float kPickDistance = 6;    // buttons farther along a ray are not hit
  static constexpr float kRayIdleLength = 3;   // a ray on no button ends this far out
  static constexpr vorn::Color kRayOnButtonColor{0, 1, 1, 1};
  static constexpr vorn::Color kRayIdleColor{0.5f, 0.5f, 0.5f, 1};

  // `json` is the host's report (empty for none); `he` lays the card out right to left;
  // `head` (may be null) places the card and gives the gaze; `materialShader` makes the card,
  // button and ray materials; `onRead` is called once, on acknowledgement. Call once, right
  // after adding the component.
  void Initialize(std::string_view json, bool he, vorn::Node* head, vorn::Shader* materialShader,
                  std::function<void()> onRead);
  // The next page, from the last back to the first; nothing once acknowledged.
  void NextPage();
  // Acknowledges; nothing once acknowledged.
  void ConfirmRead();
  int CurrentPage() const { return page; }
  bool Acknowledged() const { return finished; }

  // Destroys the material of every renderer under `root` (inactive ones, and those already on
  // their way out with a destroyed tree, included); text meshes keep their font's material.
  static void ReleaseMaterials(vorn::Node& root);

 protected:
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void Draw();
  vorn::TextMesh& Text(std::string_view name, std::string value, float x, float y, float size, bool isValue);
  vorn::BoxCollider& Button(std::string_view name, std::string_view caption, float x);
  vorn::Material& NewMaterial(std::string_view name, const vorn::Color& color);
  // The button hit by `ray`, or null; `point` is where the ray's visible line ends.
  vorn::Collider* Pick(const vorn::Ray& ray, vorn::Vector3& point) const;
  void Activate(const vorn::Collider* target);
  // One hand's ray and trigger; true when its ray rests on a button.
  bool HandleController(const xr::Headset* sdk, int hand, float now);
  void HandleGaze(bool controllerOnButton, float now);
  void ShowRay(int hand, const vorn::Vector3& from, const vorn::Vector3& to, bool onButton);
  void HideRay(int hand);

  Report report;
  bool hebrew = false;
  bool finished = false;
  std::function<void()> acknowledge;
  int page = 0;
  vorn::Handle<vorn::Node> content;
  vorn::Handle<vorn::Shader> shader;
  vorn::Handle<vorn::Collider> nextButton;
  vorn::Handle<vorn::Collider> doneButton;
  vorn::Handle<vorn::Node> viewer;
  vorn::Handle<xr::Controllers> controllers;
  std::array<vorn::Handle<vorn::LineRenderer>, xr::kHandCount> rays;
  // Per hand: the trigger has been seen up since its last press was used.
  std::array<bool, xr::kHandCount> released{};
  float readyAt = 0;  // unscaled time
  float dwell = 0;
  vorn::Handle<vorn::Collider> gazeTarget;
};

BOOST_DESCRIBE_STRUCT(PicoTrainingReviewView::Row, (), (label, baseline, training))
BOOST_DESCRIBE_STRUCT(PicoTrainingReviewView::Page, (), (title, note, rows))
BOOST_DESCRIBE_STRUCT(PicoTrainingReviewView::Report, (),
                      (title, scoreLabel, noScore, baselineLabel, trainingLabel, next, done, footer, score, pages))

}  // namespace vantrel::pico
