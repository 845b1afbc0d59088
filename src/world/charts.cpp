// The live pulse and skin-response traces and the heart-rate readout beside them.
#include <algorithm>
#include <iterator>
#include <limits>

#include <fmt/format.h>

#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

constexpr std::int32_t kMinimumRingLength = 32;
constexpr std::int32_t kMaximumRingLength = 12000;
constexpr int kTraceSortingOrder = 5000;
const vorn::Color kBvpColor{1, 0.08f, 0.05f, 1};
const vorn::Color kGsrColor{0.1f, 1, 0.18f, 1};
const vorn::Color kReadoutColor{0.98f, 0.99f, 1, 1};

// Writes `value` at the next slot of a ring and advances it.
void PushRing(std::vector<std::int32_t>& ring, std::int32_t& count, std::int32_t& next, std::int32_t value) {
  const auto length = static_cast<std::int32_t>(ring.size());
  ring[static_cast<std::size_t>(next)] = value;
  next = (next + 1) % length;
  count = std::min(count + 1, length);
}

}  // namespace

void VantrelVornRuntime::CreateLiveSignalCharts() {
  BvpChartSampleCapacity = std::clamp(BvpChartSampleCapacity, kMinimumRingLength, kMaximumRingLength);
  GsrChartSampleCapacity = std::clamp(GsrChartSampleCapacity > 0 ? GsrChartSampleCapacity : ChartSampleCapacity,
                                      kMinimumRingLength, kMaximumRingLength);
  _bvpChartSamples.assign(static_cast<std::size_t>(BvpChartSampleCapacity), 0);
  _gsrChartSamples.assign(static_cast<std::size_t>(GsrChartSampleCapacity), 0);

  DestroyActiveObjectsNamed("VantrelLiveSignalCharts");
  vorn::Node& root = scene().CreateNode("VantrelLiveSignalCharts");
  root.SetPositionAndRotation(ChartRootPosition, vorn::math::Identity());

  _bvpChartLine = CreateChartLine(root, "BvpChartLine", kBvpColor);
  _gsrChartLine = CreateChartLine(root, "GsrChartLine", kGsrColor);
  // Just in front of the chart plane, towards the person.
  _bvpChartLine->node().SetLocalPosition({0, 0, -0.03f});
  _gsrChartLine->node().SetLocalPosition({0, 0, -0.03f});

  _heartRateText = CreateHeartRateText(root);
  _sessionTimerText = CreateSessionTimerText();
  UpdateSessionTimerText();
}

vorn::LineRenderer* VantrelVornRuntime::CreateChartLine(vorn::Node& parent, const std::string& name,
                                                        const vorn::Color& color) {
  vorn::Node& node = scene().CreateNode(name, &parent);
  auto& line = node.AddComponent<vorn::LineRenderer>();
  line.SetUseWorldSpace(false);
  line.SetLoop(false);
  line.SetPositionCount(0);
  const float width = std::max(0.002f, ChartLineWidth);
  line.SetStartWidth(width);
  line.SetEndWidth(width);
  line.SetNumCapVertices(4);
  line.SetNumCornerVertices(2);
  line.SetAlignment(vorn::LineAlignment::View);
  line.SetSortingOrder(kTraceSortingOrder);
  line.SetCastShadows(false);
  line.SetReceiveShadows(false);
  line.SetSharedMaterial(CreateOverlayLineMaterial(engine(), name + "Material", color));
  return &line;
}

void VantrelVornRuntime::AddChartSample(std::int32_t bvp, std::int32_t gsr) {
  if (_bvpChartSamples.empty() || _gsrChartSamples.empty()) return;
  PushRing(_bvpChartSamples, _bvpChartSampleCount, _nextBvpChartSampleIndex, bvp);
  PushRing(_gsrChartSamples, _gsrChartSampleCount, _nextGsrChartSampleIndex, gsr);
}

void VantrelVornRuntime::AddGsrChartSample(std::int32_t gsr) {
  if (_gsrChartSamples.empty()) return;
  PushRing(_gsrChartSamples, _gsrChartSampleCount, _nextGsrChartSampleIndex, gsr);
}

std::int32_t VantrelVornRuntime::GetChronologicalSample(std::span<const std::int32_t> samples,
                                                        std::int32_t sampleCount, std::int32_t nextSampleIndex,
                                                        std::int32_t chronologicalIndex) {
  const auto length = static_cast<std::int32_t>(samples.size());
  const std::int32_t slot = sampleCount < length ? chronologicalIndex : (chronologicalIndex + nextSampleIndex) % length;
  return samples[static_cast<std::size_t>(slot)];
}

void VantrelVornRuntime::UpdateLiveSignalCharts() {
  if (!WebSocketClient || !_bvpChartLine || !_gsrChartLine) return;
  _drainedSamples = WebSocketClient->DrainRawSamples();
  std::int64_t newestSampleAt = 0;
  for (const VantrelVornRawSample& sample : _drainedSamples) {
    if (sample.receivedAtEpochMs <= 0) continue;
    AddChartSample(sample.rawBvp, sample.rawGsr);
    newestSampleAt = sample.receivedAtEpochMs;
  }
  // Every raw sample carries the skin value the snapshot held when it was made, so a sample made
  // at or after that value arrived has put it into the ring. What is remembered is the value's
  // own receive time, not the sample's: a pulse-only sample must not make the unchanged
  // snapshot value look new.
  if (newestSampleAt > 0 && newestSampleAt >= _snapshot.rawGsrReceivedAtEpochMs)
    _lastGsrChartSnapshotAtEpochMs = _snapshot.rawGsrReceivedAtEpochMs;
  // A skin-response value that came only in the snapshot is charted once; one that came with
  // a raw sample is not charted twice.
  if (_snapshot.rawGsrReceivedAtEpochMs > 0 && _snapshot.rawGsrReceivedAtEpochMs != _lastGsrChartSnapshotAtEpochMs) {
    AddGsrChartSample(_snapshot.rawGsr);
    _lastGsrChartSnapshotAtEpochMs = _snapshot.rawGsrReceivedAtEpochMs;
  }
  const float bandOffset = (ChartHeight + ChartVerticalSpacing) * 0.5f;
  RedrawChart(*_bvpChartLine, _bvpChartSamples, _bvpChartSampleCount, _nextBvpChartSampleIndex, BvpChartHeight,
              bandOffset, BvpChartSampleCapacity);
  RedrawChart(*_gsrChartLine, _gsrChartSamples, _gsrChartSampleCount, _nextGsrChartSampleIndex, GsrChartHeight,
              -bandOffset, GsrChartVisibleSampleCapacity);
  UpdateHeartRateText(_snapshot);
}

void VantrelVornRuntime::RedrawChart(vorn::LineRenderer& line, std::span<const std::int32_t> samples,
                                     std::int32_t sampleCount, std::int32_t nextSampleIndex, float chartHeight,
                                     float centerY, std::int32_t visibleSampleLimit) const {
  if (sampleCount <= 1) {
    line.SetPositionCount(0);
    return;
  }
  const auto length = static_cast<std::int32_t>(samples.size());
  const std::int32_t count = std::min(sampleCount, std::clamp(visibleSampleLimit, 2, length));
  // The slot of the oldest visible value; later ones follow slot by slot, wrapping once, which
  // reads what GetChronologicalSample would without a division per value.
  const std::int32_t firstSlot =
      sampleCount < length ? sampleCount - count : (sampleCount - count + nextSampleIndex) % length;
  const auto forEachVisible = [&](auto&& visit) {
    std::int32_t slot = firstSlot;
    for (std::int32_t i = 0; i < count; ++i) {
      visit(i, samples[static_cast<std::size_t>(slot)]);
      if (++slot == length) slot = 0;
    }
  };

  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  std::int32_t highest = std::numeric_limits<std::int32_t>::min();
  forEachVisible([&](std::int32_t, std::int32_t v) {
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  });

  line.SetPositionCount(count);
  const float width = std::max(0.1f, ChartWidth);
  const float height = std::max(0.05f, chartHeight);
  const float steps = static_cast<float>(std::max(1, count - 1));
  // In double: raw readings span the whole int range, whose differences overflow a float's
  // exact integers but not a double's.
  const double range = static_cast<double>(highest) - static_cast<double>(lowest);
  forEachVisible([&](std::int32_t i, std::int32_t v) {
    const float t = lowest < highest ? static_cast<float>((static_cast<double>(v) - lowest) / range) : 0.5f;
    line.SetPosition(i, {-width / 2 + width * static_cast<float>(i) / steps, centerY - height / 2 + height * t, 0});
  });
}

vorn::TextMesh* VantrelVornRuntime::CreateHeartRateText(vorn::Node& parent) {
  vorn::Node& node = scene().CreateNode("BvpHeartRateText", &parent);
  node.SetLocalPosition({std::max(0.1f, ChartWidth) * 0.5f + HeartRateTextOffset.x,
                         HeartRateTextOffset.y + (ChartHeight + ChartVerticalSpacing) * 0.5f, HeartRateTextOffset.z});
  node.SetLocalRotation(vorn::math::Identity());
  auto& text = node.AddComponent<vorn::TextMesh>();
  text.SetText("HR: --  LF/HF: --");
  text.SetFontSize(std::max(8, HeartRateTextFontSize));
  text.SetCharacterSize(std::max(0.005f, HeartRateTextCharacterSize));
  text.SetAnchor(vorn::TextAnchor::MiddleLeft);
  text.SetAlignment(vorn::TextAlignment::Left);
  text.SetColor(kReadoutColor);
  return &text;
}

double VantrelVornRuntime::GetLfHfValue(const VantrelVornWebSocketSnapshot* snapshot) {
  if (!snapshot) return 0;
  if (snapshot->lfDivHfTotal > 0) return snapshot->lfDivHfTotal;
  if (snapshot->lfDivHfEpoch > 0) return snapshot->lfDivHfEpoch;
  return 0;
}

void VantrelVornRuntime::UpdateHeartRateText(const VantrelVornWebSocketSnapshot& snapshot) {
  if (!_heartRateText) return;
  _textBuffer.clear();
  auto out = std::back_inserter(_textBuffer);
  if (snapshot.heartRate < 1)
    fmt::format_to(out, "HR: --");
  else
    fmt::format_to(out, "HR: {}", snapshot.heartRate);
  if (const double lfHf = GetLfHfValue(&snapshot); lfHf == 0)
    fmt::format_to(out, "  LF/HF: --");
  else
    fmt::format_to(out, "  LF/HF: {:.2f}", lfHf);
  _heartRateText->SetText(_textBuffer);
}

}  // namespace vantrel
