// Tree canopies tinted by the LF/HF ratio: low, middle and high tints along a smooth step.
#include <algorithm>

#include <fmt/format.h>

#include "vorn/core/scene.hpp"
#include "vorn/render/renderable.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

namespace {

vorn::Color Mix(const vorn::Color& a, const vorn::Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void VantrelVornRuntime::ResolveLeafMaterials() {
  _leafMaterials.clear();
  for (vorn::Renderable* renderer : scene().FindObjectsOfType<vorn::Renderable>(true)) {
    const std::string& name = renderer->node().name();
    if (name != "CanopyBase" && name != "CanopyTop") continue;
    if (vorn::Material* material = renderer->material()) _leafMaterials.emplace_back(material);
  }
  WriteLog(fmt::format("leaf materials resolved count={}", _leafMaterials.size()));
}

void VantrelVornRuntime::UpdateLeafColors() {
  if (_leafMaterials.empty() || !WebSocketClient) return;
  const double lfHf = GetLfHfValue(&_snapshot);
  const float span = LeafLfHfMax - LeafLfHfMin;
  const float t = span == 0 ? 0.0f : std::clamp(static_cast<float>((lfHf - LeafLfHfMin) / span), 0.0f, 1.0f);
  const float a = 3 * t * t - 2 * t * t * t;
  const vorn::Color color =
      a < 0.5f ? Mix(_leafLowColor, _leafMidColor, 2 * a) : Mix(_leafMidColor, _leafHighColor, 2 * (a - 0.5f));
  for (const auto& material : _leafMaterials)
    if (material) material->SetColor(color);
}

}  // namespace vantrel
