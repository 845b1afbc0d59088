// Drawing one page of the review card: the card, the texts of the layout, the two buttons and
// the counter. Right to left mirrors the table's columns and swaps the buttons.
#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "review/pico_training_review_view.hpp"
#include "text/pico_localization.hpp"
#include "text/pico_text_fit.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/text/utf8.hpp"

namespace vantrel::pico {
namespace {

using vorn::Node;

constexpr vorn::Color kCardColor{0.04f, 0.085f, 0.14f, 1};
constexpr vorn::Color kDoneButtonColor{0.06f, 0.40f, 0.49f, 1};
constexpr vorn::Color kButtonColor{0.16f, 0.25f, 0.36f, 1};
constexpr vorn::Color kScoreColor{0.5f, 0.93f, 0.83f, 1};
constexpr float kButtonY = -0.73f;
constexpr std::string_view kRowLabel = "RowLabel";
// Card and buttons are blended plates: drawn before the texts on them, whatever the distances.
constexpr int kPlateSortingOrder = -1;
// Longer row labels (in UTF-16 units, as the host's strings count) go on two lines.
constexpr std::size_t kRowLabelLineLength = 26;

std::size_t Utf16Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// Breaks a long label at the last space at or before its middle (never at its very start).
std::string WrapRowLabel(std::string label) {
  std::size_t length = 0;
  for (std::size_t at = 0; at < label.size();) length += Utf16Units(vorn::utf8::Next(label, at));
  if (length <= kRowLabelLineLength) return label;
  const std::size_t middle = std::min(length - 1, (length + 1) / 2);
  std::optional<std::size_t> space;
  std::size_t index = 0;
  for (std::size_t at = 0; at < label.size() && index <= middle;) {
    const std::size_t start = at;
    const char32_t c = vorn::utf8::Next(label, at);
    if (c == U' ' && index > 0) space = start;
    index += Utf16Units(c);
  }
  if (space) label[*space] = '\n';
  return label;
}

// The box a text is fitted into, by the kind of text its name says.
float FitWidth(std::string_view name) {
  if (name.starts_with(kRowLabel)) return 0.7f;
  if (name.find("Header") != std::string_view::npos) return 0.45f;
  if (name.ends_with("Text")) return 0.74f;
  return 1.94f;
}

float FitHeight(std::string_view name) {
  if (name == "Explanation") return 0.13f;
  if (name == "Footer") return 0.075f;
  if (name == "Score") return 0.16f;
  return 0.08f;
}

}  // namespace

void PicoTrainingReviewView::Draw() {
  if (Node* previous = content.get()) {
    previous->SetActive(false);
    ReleaseMaterials(*previous);
    engine().Destroy(*previous);
  }
  content = &scene().CreateNode("ReviewPage", &node());

  Node& card = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Quad, "ReviewCard");
  card.SetParent(content.get(), false);
  card.SetLocalScale({2.15f, 1.72f, 1});
  card.SetLocalPosition({0, 0, 0.02f});
  // Only the buttons answer rays.
  engine().DestroyImmediate(*card.GetComponent<vorn::Collider>());
  auto& cardRenderer = *card.GetComponent<vorn::MeshRenderer>();
  cardRenderer.SetSharedMaterial(&NewMaterial("ReviewCard", kCardColor));
  cardRenderer.SetSortingOrder(kPlateSortingOrder);

  const Page& shown = report.pages[static_cast<std::size_t>(page)];
  const auto column = [this](float leftToRight) { return hebrew ? -leftToRight : leftToRight; };
  Text("Title", report.title, 0, 0.73f, 0.022f, false).SetFontStyle(vorn::FontStyle::Bold);
  Text("ScoreLabel", report.scoreLabel, 0, 0.60f, 0.013f, false);
  const bool scored = report.score >= 0;
  Text("Score", scored ? fmt::format("{} / 100", report.score) : report.noScore, 0, 0.46f, scored ? 0.035f : 0.018f,
       scored)
      .SetColor(kScoreColor);
  Text("PageTitle", shown.title, 0, 0.29f, 0.017f, false).SetFontStyle(vorn::FontStyle::Bold);
  Text("BaselineHeader", report.baselineLabel, column(0.06f), 0.15f, 0.011f, false);
  Text("TrainingHeader", report.trainingLabel, column(0.57f), 0.15f, 0.011f, false);
  const int rows = static_cast<int>(shown.rows.size());
  for (int i = 0; i < rows; ++i) {
    const Row& row = shown.rows[static_cast<std::size_t>(i)];
    const float y = 0.015f - 0.09f * static_cast<float>(i);
    const std::string number = std::to_string(i);
    Text(std::string(kRowLabel) + number, row.label, column(-0.6f), y, 0.0105f, false);
    Text("RowBase" + number, row.baseline, column(0.06f), y, 0.013f, true);
    Text("RowTraining" + number, row.training, column(0.57f), y, 0.013f, true);
  }
  Text("Explanation", shown.note, 0, std::min(-0.36f, 0.015f - 0.09f * static_cast<float>(rows) - 0.035f), 0.0095f,
       false);
  Text("Footer", report.footer, 0, -0.57f, 0.0075f, false);
  nextButton = &Button("MoreDetails", report.next, column(-0.47f));
  doneButton = &Button("ReadAndFinish", report.done, column(0.47f));
  Text("PageNumber", fmt::format("{} / {}", page + 1, report.pages.size()), 0, -0.84f, 0.008f, true);

  gazeTarget.reset();
  dwell = 0;
  engine().console().Log(fmt::format("[PicoTrainingReview] Page {} / {}", page + 1, report.pages.size()));
}

vorn::TextMesh& PicoTrainingReviewView::Text(std::string_view name, std::string value, float x, float y, float size,
                                             bool isValue) {
  if (name.starts_with(kRowLabel)) value = WrapRowLabel(std::move(value));
  Node& holder = scene().CreateNode(std::string(name), content.get());
  holder.SetLocalPosition({x, y, -0.02f});
  auto& text = holder.AddComponent<vorn::TextMesh>();
  text.SetFont(PicoLocalization::Font());
  text.SetFontSize(48);
  text.SetCharacterSize(size);
  text.SetAnchor(vorn::TextAnchor::MiddleCenter);
  text.SetAlignment(vorn::TextAlignment::Center);
  text.SetColor(vorn::Color::White());
  text.SetText(isValue ? value : PicoLocalization::Visual(value));
  auto& fit = holder.AddComponent<PicoTextFit>();
  fit.Width = FitWidth(name);
  fit.Height = FitHeight(name);
  return text;
}

vorn::BoxCollider& PicoTrainingReviewView::Button(std::string_view name, std::string_view caption, float x) {
  Node& button = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Quad, std::string(name));
  button.SetParent(content.get(), false);
  button.SetLocalPosition({x, kButtonY, -0.01f});
  button.SetLocalScale({0.82f, 0.14f, 1});
  auto& renderer = *button.GetComponent<vorn::MeshRenderer>();
  renderer.SetSharedMaterial(&NewMaterial(name, name == "ReadAndFinish" ? kDoneButtonColor : kButtonColor));
  renderer.SetSortingOrder(kPlateSortingOrder);
  // A thin box instead of the flat quad's own collider: the hit box of the button.
  engine().DestroyImmediate(*button.GetComponent<vorn::Collider>());
  auto& box = button.AddComponent<vorn::BoxCollider>();
  box.SetSize({1, 1, 0.03f});
  Text(std::string(name) + "Text", std::string(caption), x, kButtonY, 0.014f, false)
      .SetFontStyle(vorn::FontStyle::Bold);
  return box;
}

vorn::Material& PicoTrainingReviewView::NewMaterial(std::string_view name, const vorn::Color& color) {
  auto& material = engine().CreateAsset<vorn::Material>(shader.get(), std::string(name));
  material.SetColor(color);
  return material;
}

}  // namespace vantrel::pico
