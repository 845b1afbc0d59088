// Lifecycle, headset layout and the hiding of authored scene text.
#include <algorithm>

#include "android/device_clock.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/renderable.hpp"
#include "world/vantrel_vorn_runtime.hpp"

namespace vantrel {

VantrelVornRuntime::VantrelVornRuntime() = default;

void VantrelVornRuntime::Awake() {
  _log = DiagnosticsLog(engine().console(), engine().services().Get<android::DeviceClock>());
  ResolveLogPath();
  ResolveSessionTimerStartFromAndroid();
  ApplyQuestRuntimeLayout();
  HideSceneText();
  CreateLiveSignalCharts();
  CreateExitGazeButton();
  ResolveFocusOrb();
  ResolveLeafMaterials();
  WriteLog("app start");
}

void VantrelVornRuntime::Start() { LogState("start"); }

void VantrelVornRuntime::Update() {
  if (WebSocketClient) {
    WriteWebSocketChangeLines();
    WebSocketClient->CopyLatestSnapshot(_snapshot);
  }
  if (LiveDataPanel) WritePanelHeartbeatIfNeeded();
  UpdateFocusOrbFromGsrDirection();
  UpdateLiveSignalCharts();
  UpdateLeafColors();
  UpdateSessionTimerText();
  BillboardSessionTimerText();
  UpdateExitGazeButton();
  HandleRecenterInput();
  HandleReturnToAndroidInput();
}

void VantrelVornRuntime::ApplyQuestRuntimeLayout() {
  ChartRootPosition = {0, 0.42f, 2.65f};
  ChartWidth = 0.9f;
  ChartHeight = 0.12f;
  BvpChartHeight = 0.1f;
  GsrChartHeight = 0.12f;
  ChartVerticalSpacing = 0.09f;
  ChartLineWidth = 0.006f;
  ChartSampleCapacity = 7200;
  BvpChartSampleCapacity = 240;
  GsrChartSampleCapacity = 7200;
  GsrChartVisibleSampleCapacity = 1200;
  HeartRateTextOffset = {0.46f, 0, 0};
  HeartRateTextFontSize = 48;
  HeartRateTextCharacterSize = 0.018f;
  GsrOrbMinOffset = 0;
  GsrOrbMaxOffset = 5;
  GsrSmoothedMoveStep = 0.06f;
  GsrSmoothingFactor = 0.18f;
  GsrDirectionConfirmSamples = 4;
  SessionTimerTextOffset = {-0.42f, 0.3f, -0.02f};
  SessionTimerBackgroundSize = {0.44f, 0.13f};
  SessionTimerTextFontSize = 72;
  SessionTimerTextCharacterSize = 0.026f;
  ExitButtonSize = {0.36f, 0.14f};
  ExitGazeHitPadding = {0.18f, 0.1f};
  ExitGazeAngleDegrees = 45;
  // Below the skin-response trace: half the taller chart band, the trace's offset from the chart
  // root and a gap, from fixed values so that scene-set chart sizes do not move the button.
  const float belowCharts = -(0.5f * std::max(0.05f, 0.12f) + 0.105f + 0.28f);
  ExitButtonPosition = {ChartRootPosition.x, ChartRootPosition.y + belowCharts, ChartRootPosition.z};
}

void VantrelVornRuntime::HideObjectAndChildren(std::string_view objectName) {
  if (vorn::Node* node = scene().Find(objectName)) node->SetActive(false);
}

void VantrelVornRuntime::HideSceneText() {
  HideObjectAndChildren("VantrelDataPanelRoot");
  HideObjectAndChildren("DataPanelBackground");
  HideObjectAndChildren("DataPanelAccent");
  for (vorn::TextMesh* text : scene().FindObjectsOfType<vorn::TextMesh>(true)) text->node().SetActive(false);
}

void VantrelVornRuntime::DestroyActiveObjectsNamed(std::string_view name) {
  while (vorn::Node* node = scene().Find(name)) {
    node->SetActive(false);
    engine().Destroy(*node);
  }
}

vorn::Node& VantrelVornRuntime::CreateQuad(vorn::Node* parent, const std::string& name,
                                           const std::string& materialName, const vorn::Color& color,
                                           bool keepCollider, vorn::Handle<vorn::Material>& material) {
  vorn::Node& quad = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Quad, name);
  if (parent) quad.SetParent(parent, false);
  material = CreateRuntimeMaterial(engine(), materialName, color);
  if (auto* renderer = quad.GetComponent<vorn::Renderable>(); renderer && material)
    renderer->SetSharedMaterial(material.get());
  if (!keepCollider)
    if (auto* collider = quad.GetComponent<vorn::Collider>()) engine().DestroyImmediate(*collider);
  return quad;
}

}  // namespace vantrel
