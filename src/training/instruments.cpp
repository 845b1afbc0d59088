// The live instruments: pulse and focus traces, oxygen and perfusion columns, the relaxation
// dial, and the per-frame update that feeds them from the relay with their freshness windows.
// Meshes, index lists and vertex arrays are made once; a redraw rewrites positions only.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "android/device_clock.hpp"
#include "chroma/pico_chroma_video.hpp"
#include "relay/epoch_clock.hpp"
#include "training/number_text.hpp"
#include "training/pico_panoramic_training.hpp"
#include "training/pico_signal_ribbon.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/render/mesh_filter.hpp"

namespace vantrel::pico {

namespace {

constexpr float kTraceThickness = 0.007f;
constexpr float kOutlineThickness = 0.012f;
constexpr int kLiveMessageAgeMs = 2000;
constexpr int kSampleWindowMs = 2000;
constexpr int kHeartRateWindowMs = 5000;
constexpr int kLfHfWindowMs = 30000;

// Column frames: 0.09 wide, from 0.08 to 0.35 high.
constexpr float kColumnBottom = 0.08f;
constexpr float kColumnHeight = 0.27f;
constexpr float kColumnHalfWidth = 0.045f;
constexpr float kDialRimRadius = 0.205f;
constexpr float kNeedleRadius = 0.17f;

const vorn::Color kNeedleColor{1, 0.85f, 0.05f, 1};

// Sets the text only when it differs, so an unchanged instrument costs nothing.
void Show(vorn::TextMesh& text, std::string_view value) {
  if (text.text() != value) text.SetText(value);
}

}  // namespace

// --- MovieGraph

PicoPanoramicTraining::MovieGraph::MovieGraph(PicoPanoramicTraining& owner, const std::string& name, float center,
                                              const vorn::Color& color, int capacity, float width, bool inverted)
    : capacity(capacity), center(center), width(width), inverted(inverted), showNumeric(name != "BVP") {
  const bool pulse = name == "BVP";
  displayName = pulse ? owner.Label("Heart signal", "אות הלב") : owner.Label("Focus", "מיקוד");
  unavailable = pulse ? displayName : owner.CaptionValue("Focus", "מיקוד", "--");
  label = owner.Text(name + "Label", {-0.6f, center, 0}, 0.012f);
  label->SetAnchor(vorn::TextAnchor::MiddleRight);  // the text ends just left of the trace
  label->SetColor(color);
  label->SetAlignment(owner.hebrew ? vorn::TextAlignment::Right : vorn::TextAlignment::Left);
  history.reserve(2 * static_cast<std::size_t>(capacity));
  mesh = Create(owner, name + "ContinuousTrace", color, 0, renderer);
  // 1 mm behind the trace.
  outlineMesh = Create(owner, name + "TraceOutline", vorn::Color::Black(), 0.001f, outlineRenderer);
  labelText.reserve(displayName.size() + 16);
  label->SetText(unavailable);
}

vorn::Mesh* PicoPanoramicTraining::MovieGraph::Create(PicoPanoramicTraining& owner, const std::string& name,
                                                      const vorn::Color& color, float z,
                                                      vorn::Handle<vorn::MeshRenderer>& target) {
  vorn::Node& node = owner.NewNode(name, owner.panel.get(), {0, 0, z});
  auto& filter = node.AddComponent<vorn::MeshFilter>();
  target = &node.AddComponent<vorn::MeshRenderer>();
  target->SetSharedMaterial(&owner.NewMaterial(owner.GraphShader.get(), name, color));
  target->SetEnabled(false);

  auto& created = owner.engine().CreateAsset<vorn::Mesh>(name);
  owner.created.emplace_back(&created);
  created.MarkDynamic();
  created.SetVertices(std::vector<vorn::Vector3>(static_cast<std::size_t>(capacity) * 2, vorn::Vector3(0)));
  // Both faces of the quad between sample i and i + 1, so the ribbon shows from either side.
  std::vector<int> triangles;
  triangles.reserve(static_cast<std::size_t>(capacity - 1) * 12);
  for (int i = 0; i < capacity - 1; ++i) {
    const int a = 2 * i, b = 2 * i + 1, c = 2 * i + 2, d = 2 * i + 3;
    triangles.insert(triangles.end(), {a, c, b, b, c, d, b, c, a, d, c, b});
  }
  created.SetTriangles(triangles);
  filter.SetMesh(&created);
  return &created;
}

void PicoPanoramicTraining::MovieGraph::Add(float value) {
  if (!std::isfinite(value)) return;
  if (history.size() == history.capacity()) history.erase(history.begin(), history.end() - (capacity - 1));
  history.push_back(value);
  dirty = true;
}

std::span<const float> PicoPanoramicTraining::MovieGraph::Values() const {
  return std::span(history).last(std::min(history.size(), static_cast<std::size_t>(capacity)));
}

void PicoPanoramicTraining::MovieGraph::Draw(bool live) {
  if (!live) {
    // A trace that loses its data starts again from empty.
    history.clear();
    renderer->SetEnabled(false);
    outlineRenderer->SetEnabled(false);
    Show(*label, unavailable);
    dirty = false;
    return;
  }
  const std::span<const float> values = Values();
  // Only a new sample changes the label or the ribbons: a trace that lost its data is empty.
  if (values.empty() || !dirty) return;
  dirty = false;
  if (showNumeric) {
    NumberText number;
    labelText.assign(displayName);
    labelText += '\n';
    labelText += number.Fixed(values.back(), 0);
    Show(*label, labelText);
  } else {
    Show(*label, displayName);
  }
  // Straight into the meshes, with the boxes around what was written.
  PicoSignalRibbon::Strip trace{mesh->EditVertices(), kTraceThickness, {}};
  PicoSignalRibbon::Strip outline{outlineMesh->EditVertices(), kOutlineThickness, {}};
  PicoSignalRibbon::Fill(values, capacity, width, center, trace, outline, inverted);
  mesh->SetBounds(trace.bounds);
  outlineMesh->SetBounds(outline.bounds);
  const bool ribbon = values.size() >= 2;
  renderer->SetEnabled(ribbon);
  outlineRenderer->SetEnabled(ribbon);
}

// --- MetricColumn

PicoPanoramicTraining::MetricColumn::MetricColumn(PicoPanoramicTraining& owner, const std::string& name,
                                                  const std::string& title, float x, float maximum,
                                                  const vorn::Color& color, float minimum)
    : x(x), maximum(maximum), minimum(minimum) {
  vorn::TextMesh* heading = owner.Text(name + "Title", {x, 0.48f, 0}, 0.01f);
  heading->SetFontStyle(vorn::FontStyle::Bold);
  heading->SetText(title == "PI%" ? title : owner.Label("Blood oxygen", title));

  value = owner.Text(name + "Value", {x, 0.4f, 0}, 0.014f);
  value->SetFontStyle(vorn::FontStyle::Bold);
  value->SetColor(color);
  value->SetText("--");

  vorn::LineRenderer* outline = owner.MakeLine(name + "Outline", vorn::Color::White(), 0.003f);
  const float left = x - kColumnHalfWidth, right = x + kColumnHalfWidth, top = kColumnBottom + kColumnHeight;
  const vorn::Vector3 frame[] = {
      {left, kColumnBottom, 0}, {left, top, 0}, {right, top, 0}, {right, kColumnBottom, 0}, {left, kColumnBottom, 0}};
  outline->SetPositions(frame);

  owner.Text(name + "Scale", {x, 0.025f, 0}, 0.0065f)->SetText(fmt::format("{}–{}%", minimum, maximum));

  fill = owner.MakeLine(name + "Fill", color, 0.075f);
  fill->SetPositionCount(2);
  fill->SetEnabled(false);
}

void PicoPanoramicTraining::MetricColumn::Draw(bool available, double number) {
  fill->SetEnabled(available);
  if (!available) {
    Show(*value, "--");
    drawn.reset();
    return;
  }
  if (drawn == number) return;
  drawn = number;
  NumberText text;
  std::array<char, 64> shown{};
  const auto digits = text.UpToThreeDecimals(number);
  const auto end = fmt::format_to_n(shown.data(), shown.size(), "{}%", digits);
  Show(*value, std::string_view(shown.data(), std::min(end.size, shown.size())));
  fill->SetPosition(0, {x, kColumnBottom, 0});
  fill->SetPosition(1, {x, kColumnBottom + kColumnHeight * ColumnFraction(number, minimum, maximum), 0});
}

// --- RatioDial

PicoPanoramicTraining::RatioDial::RatioDial(PicoPanoramicTraining& owner) {
  vorn::TextMesh* title = owner.Text("LfHfDialTitle", center + vorn::Vector3(0, 0.29f, 0), 0.016f);
  title->SetFontStyle(vorn::FontStyle::Bold);
  title->SetText(owner.Label("Relaxation", "רגיעה"));

  value = owner.Text("LfHfDialValue", center + vorn::Vector3(0, -0.075f, -0.006f), 0.021f);
  value->SetFontStyle(vorn::FontStyle::Bold);
  value->SetText("--");

  vorn::LineRenderer* rim = owner.MakeLine("LfHfDialRim", vorn::Color::White(), 0.007f);
  rim->SetPositionCount(81);
  for (int k = 0; k <= 80; ++k) rim->SetPosition(k, Point(225 - 270 * static_cast<float>(k) / 80, kDialRimRadius));

  for (int v = 0; v <= 20; ++v) {
    const float angle = RatioDialAngle(static_cast<float>(v));
    const bool even = v % 2 == 0;
    vorn::LineRenderer* tick = owner.MakeLine(fmt::format("DialTick{}", v), vorn::Color::White(), 0.005f);
    const vorn::Vector3 ends[] = {Point(angle, even ? 0.182f : 0.193f), Point(angle, kDialRimRadius)};
    tick->SetPositions(ends);
    if (even) owner.Text(fmt::format("DialScale{}", v), Point(angle, 0.245f), 0.009f)->SetText(fmt::format("{}", v));
  }

  needle = owner.MakeLine("LfHfDialNeedle", kNeedleColor, 0.012f);
  needle->SetPositionCount(2);
  needle->SetEnabled(false);
}

vorn::Vector3 PicoPanoramicTraining::RatioDial::Point(float angle, float radius) const {
  const float radians = angle * 0.017453292f;
  return {center.x + std::cos(radians) * radius, center.y + std::sin(radians) * radius, center.z - 0.002f};
}

void PicoPanoramicTraining::RatioDial::Draw(bool live, float ratio) {
  needle->SetEnabled(live);
  if (!live) {
    Show(*value, "--");
    drawn.reset();
    return;
  }
  if (drawn == ratio) return;
  drawn = ratio;
  NumberText text;
  Show(*value, text.Fixed(ratio, 2));
  needle->SetPosition(0, center + vorn::Vector3(0, 0, -0.003f));
  needle->SetPosition(1, Point(RatioDialAngle(ratio), kNeedleRadius));
}

// --- The helpers and the update

float PicoPanoramicTraining::ColumnFraction(double number, float minimum, float maximum) {
  return static_cast<float>(std::clamp((number - minimum) / (static_cast<double>(maximum) - minimum), 0.0, 1.0));
}

float PicoPanoramicTraining::RatioDialAngle(float value) { return 225 - 270 * std::clamp(value / 20, 0.0f, 1.0f); }

bool PicoPanoramicTraining::Fresh(std::int64_t now, std::int64_t received, int timeout) {
  return received > 0 && now >= received && now - received < timeout;
}

std::int64_t PicoPanoramicTraining::NowEpochMs() const {
  const auto* clock = engine().services().Get<android::DeviceClock>();
  return clock ? clock->CurrentTimeMillis() : SystemEpochMilliseconds();
}

void PicoPanoramicTraining::TakeRelaySnapshot() {
  if (signals) signals->CopyLatestSnapshot(snapshot);
  live = signals && signals->ConnectionStatus() == "connected" && signals->LastMessageAgeMs() >= 0 &&
         signals->LastMessageAgeMs() < kLiveMessageAgeMs && snapshot.receivedAtEpochMs > 0;
  now = NowEpochMs();
}

void PicoPanoramicTraining::UpdateInstruments() {
  const bool research = showGraphs && researchGraphs;
  // Every frame, live or not, so stale samples never pile up.
  if (research && signals) signals->DrainRawSamples(drained);

  bool bvpFresh = false, bphegFresh = false;
  int heartRate = -1;
  if (live) {
    bvpFresh = Fresh(now, snapshot.rawBvpReceivedAtEpochMs, kSampleWindowMs);
    bphegFresh = Fresh(now, snapshot.bphegReceivedAtEpochMs, kSampleWindowMs);
    if (Fresh(now, snapshot.heartRateReceivedAtEpochMs, kHeartRateWindowMs) && snapshot.heartRate >= 1)
      heartRate = snapshot.heartRate;
  }
  if (heartRate != displayedHeartRate) {
    displayedHeartRate = heartRate;
    NumberText number;
    metrics->SetText(CaptionValue("Heart rate", "דופק", heartRate < 0 ? "--" : number.Integer(heartRate)));
  }

  if (live && research) {
    for (const VantrelVornRawSample& sample : drained) {
      if (!Fresh(now, sample.receivedAtEpochMs, kSampleWindowMs)) continue;
      if (bvpFresh && sample.hasBvp) bvpGraph->Add(static_cast<float>(sample.rawBvp));
      if (bphegFresh && sample.hasBpheg) bphegGraph->Add(static_cast<float>(sample.bpheg));
    }
  }
  drained.clear();

  bool ratioLive = false;
  double ratio = 0;
  if (live) {
    if (Fresh(now, snapshot.lfHfTotalReceivedAtEpochMs, kLfHfWindowMs) && snapshot.lfDivHfTotal > 0) {
      ratio = snapshot.lfDivHfTotal;
      ratioLive = true;
    } else if (Fresh(now, snapshot.lfHfEpochReceivedAtEpochMs, kLfHfWindowMs) && snapshot.lfDivHfEpoch > 0) {
      ratio = snapshot.lfDivHfEpoch;
      ratioLive = true;
    }
    ratioLive = ratioLive && std::isfinite(ratio);
    if (!ratioLive) ratio = 0;
  }
  if (sessionVideo) sessionVideo->SetLfHf(ratioLive, ratio);

  if (showGraphs) {
    if (research) {
      oxygenColumn->Draw(live && Fresh(now, snapshot.aiHrvOxygenReceivedAtEpochMs, kSampleWindowMs) &&
                             snapshot.aiHrvOxygenPercent > 0,
                         snapshot.aiHrvOxygenPercent);
      piColumn->Draw(live && Fresh(now, snapshot.aiHrvPiReceivedAtEpochMs, kSampleWindowMs) &&
                         snapshot.aiHrvPiPercent > 0,
                     snapshot.aiHrvPiPercent);
      bvpGraph->Draw(bvpFresh);
      bphegGraph->Draw(bphegFresh);
    }
    ratioDial->Draw(ratioLive, static_cast<float>(ratio));
  }

  // A failed movie keeps its caption, so the person knows to leave and choose another.
  if (!movieFailed) Show(*status, statusTexts[!live ? 0 : !ratioLive ? 1 : 2]);

  if (live && !loggedLive) {
    loggedLive = true;
    engine().console().Log("[PicoMovie] Live sensor frames received for head-locked charts");
  }
}

}  // namespace vantrel::pico
