#pragma once
// The biofeedback world's controller. On top of the authored landscape it builds the live pulse
// and skin-response traces with the heart-rate readout, the session timer and the gaze exit
// button; it moves the focus orb with the skin-response trend, tints the tree canopies by
// LF/HF, and writes the diagnostics log (state report, relay change lines, panel heartbeat).
// Leaving (a three-second gaze at the button, or the return key) broadcasts the exit to the
// host, unloads the engine 0.75 s later and ends the process 0.75 s after that.
//
// It reads the relay client and the status panel only through their public properties. The
// objects and materials it creates stay in the scene until it is unloaded; created again, it
// replaces same-named objects instead of duplicating them.
//
// The component is spread over files by concern: runtime.cpp (lifecycle, layout, hiding scene
// text), log.cpp, state_report.cpp, materials.cpp, charts.cpp, focus_orb.cpp, canopy.cpp,
// exit_gaze.cpp, shutdown.cpp, controller_input.cpp, session_timer.cpp.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

#include "relay/records.hpp"
#include "relay/web_socket_client.hpp"
#include "relay/world_panel.hpp"
#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/material.hpp"
#include "vorn/text/text_mesh.hpp"
#include "world/diagnostics_log.hpp"

namespace vantrel {

class VantrelVornRuntime final : public vorn::Component {
 public:
  // --- Scene references; each may be absent.
  vorn::Handle<VantrelVornWorldPanel> LiveDataPanel;
  vorn::Handle<VantrelVornWebSocketClient> WebSocketClient;
  // Looked up by the name "VantrelFocusOrb" when empty.
  vorn::Handle<vorn::Node> FocusOrb;

  // --- Settings at their declared defaults; ApplyQuestRuntimeLayout overwrites most of them
  // on creation. Distances in metres.
  float ExitGazeSeconds = 3;
  vorn::Vector3 ExitButtonPosition{0, 0.05f, 2.65f};
  vorn::Vector2 ExitButtonSize{0.36f, 0.14f};
  vorn::Vector2 ExitGazeHitPadding{0.18f, 0.1f};
  float ExitGazeAngleDegrees = 45;
  vorn::Vector3 SessionTimerTextOffset{-0.42f, 0.3f, -0.02f};
  vorn::Vector2 SessionTimerBackgroundSize{0.44f, 0.13f};
  std::int32_t SessionTimerTextFontSize = 72;
  float SessionTimerTextCharacterSize = 0.026f;
  float GsrDirectionDeadband = 0;
  float GsrOrbMinOffset = 0;
  float GsrOrbMaxOffset = 5;
  float GsrSmoothedMoveStep = 0.06f;
  float GsrSmoothingFactor = 0.18f;
  std::int32_t GsrDirectionConfirmSamples = 4;
  std::int32_t ChartSampleCapacity = 7200;
  std::int32_t BvpChartSampleCapacity = 240;
  std::int32_t GsrChartSampleCapacity = 7200;
  std::int32_t GsrChartVisibleSampleCapacity = 1200;
  vorn::Vector3 ChartRootPosition{0, 0.13f, 5.05f};
  float ChartWidth = 0.95f;
  float ChartHeight = 0.1f;
  float BvpChartHeight = 0.1f;
  float GsrChartHeight = 0.12f;
  float ChartVerticalSpacing = 0.04f;
  float ChartLineWidth = 0.006f;
  vorn::Vector3 HeartRateTextOffset{0.58f, 0, 0};
  std::int32_t HeartRateTextFontSize = 48;
  float HeartRateTextCharacterSize = 0.018f;
  float LeafLfHfMin = 1;
  float LeafLfHfMax = 12;

  static constexpr std::string_view LogFileName = "vorn-vantrel-vorn.log";
  // A device path: the Android shared Download folder.
  static constexpr std::string_view PrimaryLogPath = "/sdcard/Download/Vantrel/runtime/vorn-vantrel-vorn.log";
  static constexpr std::string_view AndroidFullExitAction = "com.vantrel.kelo2.action.VR_FULL_EXIT";

  VantrelVornRuntime();

  // --- Log (log.cpp, state_report.cpp).
  // The device path the log lines are appended to; "log_path_unresolved" before creation.
  const std::string& LogPath() const { return _logPath; }
  void WriteLog(std::string_view message);
  void LogState(std::string_view phase);
  void WritePanelHeartbeatIfNeeded();
  // "pos(x,y,z) rot(x,y,z)": world position with two decimals, world Euler angles with one.
  static std::string FormatPose(const vorn::Node& target);

  // --- Layout and scene text (runtime.cpp).
  void ApplyQuestRuntimeLayout();
  void HideSceneText();
  void HideObjectAndChildren(std::string_view objectName);

  // --- Charts and readout (charts.cpp, materials.cpp).
  void CreateLiveSignalCharts();
  void UpdateLiveSignalCharts();
  vorn::LineRenderer* CreateChartLine(vorn::Node& parent, const std::string& name, const vorn::Color& color);
  static vorn::Material* CreateOverlayLineMaterial(vorn::Engine& engine, const std::string& materialName,
                                                   const vorn::Color& color);
  static vorn::Material* CreateRuntimeMaterial(vorn::Engine& engine, const std::string& materialName,
                                               const vorn::Color& color);
  static void SetMaterialIntIfPresent(vorn::Material* material, std::string_view propertyName, int value);
  void AddChartSample(std::int32_t bvp, std::int32_t gsr);
  void AddGsrChartSample(std::int32_t gsr);
  static std::int32_t GetChronologicalSample(std::span<const std::int32_t> samples, std::int32_t sampleCount,
                                             std::int32_t nextSampleIndex, std::int32_t chronologicalIndex);
  void RedrawChart(vorn::LineRenderer& line, std::span<const std::int32_t> samples, std::int32_t sampleCount,
                   std::int32_t nextSampleIndex, float chartHeight, float centerY,
                   std::int32_t visibleSampleLimit) const;
  vorn::TextMesh* CreateHeartRateText(vorn::Node& parent);
  void UpdateHeartRateText(const VantrelVornWebSocketSnapshot& snapshot);
  static double GetLfHfValue(const VantrelVornWebSocketSnapshot* snapshot);

  // --- Focus orb and canopy (focus_orb.cpp, canopy.cpp).
  void ResolveFocusOrb();
  void ResolveLeafMaterials();
  void UpdateFocusOrbFromGsrDirection();
  void ApplyGsrSample(std::int32_t rawGsr, std::int64_t receivedAtEpochMs);
  void UpdateFocusOrbColor();
  void UpdateLeafColors();

  // --- Gaze exit and shutdown (exit_gaze.cpp, shutdown.cpp, controller_input.cpp).
  void CreateExitGazeButton();
  void UpdateExitGazeButton();
  vorn::Camera* ResolveGazeCamera();
  bool TryResolveGazePose(vorn::Vector3& position, vorn::Vector3& forward);
  bool IsGazingAtExitButton(const vorn::Vector3& gazePosition, const vorn::Vector3& gazeForward) const;
  void UpdateExitButtonVisuals(bool isGazing);
  void RequestFullApplicationExit(std::string_view reason);
  void SendAndroidFullExitRequest(std::string_view reason);
  void ForceExitAfterAndroidRequest();
  void HandleRecenterInput();
  bool IsControllerRecenterPressed() const;
  void ResetForwardOrientation();
  void HandleReturnToAndroidInput();
  bool IsControllerReturnPressed() const;

  // --- Session timer (session_timer.cpp).
  void ResolveSessionTimerStartFromAndroid();
  vorn::TextMesh* CreateSessionTimerText();
  void UpdateSessionTimerText();
  void BillboardSessionTimerText();

  BOOST_DESCRIBE_CLASS(VantrelVornRuntime, (vorn::Component),
                       (LiveDataPanel, WebSocketClient, FocusOrb, ExitGazeSeconds, ExitButtonPosition, ExitButtonSize,
                        ExitGazeHitPadding, ExitGazeAngleDegrees, SessionTimerTextOffset, SessionTimerBackgroundSize,
                        SessionTimerTextFontSize, SessionTimerTextCharacterSize, GsrDirectionDeadband,
                        GsrOrbMinOffset, GsrOrbMaxOffset, GsrSmoothedMoveStep, GsrSmoothingFactor,
                        GsrDirectionConfirmSamples, ChartSampleCapacity, BvpChartSampleCapacity,
                        GsrChartSampleCapacity, GsrChartVisibleSampleCapacity, ChartRootPosition, ChartWidth,
                        ChartHeight, BvpChartHeight, GsrChartHeight, ChartVerticalSpacing, ChartLineWidth,
                        HeartRateTextOffset, HeartRateTextFontSize, HeartRateTextCharacterSize, LeafLfHfMin,
                        LeafLfHfMax),
                       (), ())

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void ResolveLogPath();
  void WriteWebSocketChangeLines();
  // Deactivates and destroys every active object of that name, so a rebuilt one never meets
  // its predecessor in a lookup by name.
  void DestroyActiveObjectsNamed(std::string_view name);
  // A quad under `parent` with the runtime's material; `keepCollider` false removes its collider.
  vorn::Node& CreateQuad(vorn::Node* parent, const std::string& name, const std::string& materialName,
                         const vorn::Color& color, bool keepCollider, vorn::Handle<vorn::Material>& material);
  // The steps of the timed exit sequence after the unload has begun: they run without the
  // runtime, which goes with its scene, so they get the engine and a copy of the log.
  static void FinishAndroidVornActivity(vorn::Engine& engine, const DiagnosticsLog& log);
  static void ForceKillAndroidProcess(vorn::Engine& engine, const DiagnosticsLog& log);

  // Log state.
  DiagnosticsLog _log;
  std::string _logPath = "log_path_unresolved";
  std::string _lastLoggedConnectionStatus;
  std::string _lastLoggedParseStatus;
  std::int32_t _lastLoggedUpdateCount = -1;
  std::int32_t _lastLoggedErrorCount = -1;
  std::string _lastLoggedPayloadPreview;
  std::int32_t _lastLoggedReconnectCount = -1;
  float _nextPanelHeartbeatAt = 0;
  // The relay's latest snapshot as of this frame, shared by the orb, charts and canopy (the
  // relay applies messages only in its own frame step, so one copy per frame sees the same
  // values the three would read one by one); copied in place, so it costs no allocation.
  VantrelVornWebSocketSnapshot _snapshot;
  std::vector<VantrelVornRawSample> _drainedSamples;

  // Charts and readout.
  std::vector<std::int32_t> _bvpChartSamples;
  std::vector<std::int32_t> _gsrChartSamples;
  std::int32_t _bvpChartSampleCount = 0;
  std::int32_t _gsrChartSampleCount = 0;
  std::int32_t _nextBvpChartSampleIndex = 0;
  std::int32_t _nextGsrChartSampleIndex = 0;
  std::int64_t _lastGsrChartSnapshotAtEpochMs = 0;
  vorn::Handle<vorn::LineRenderer> _bvpChartLine;
  vorn::Handle<vorn::LineRenderer> _gsrChartLine;
  vorn::Handle<vorn::TextMesh> _heartRateText;

  // Focus orb and canopy.
  vorn::Vector3 _focusOrbBaseLocalPosition{0};
  bool _hasFocusOrbBaseLocalPosition = false;
  std::int32_t _lastGsrValue = 0;
  bool _hasLastGsrValue = false;
  std::int64_t _lastGsrReceivedAtEpochMs = 0;
  float _gsrDirection = 0;
  float _smoothedGsr = 0;
  bool _hasSmoothedGsr = false;
  float _gsrDirectionAccumulator = 0;
  float _gsrOrbTargetOffset = 0;
  float _gsrOrbOffset = 0;
  vorn::Handle<vorn::Renderable> _focusOrbRenderer;
  vorn::Handle<vorn::Material> _focusOrbMaterial;
  vorn::Color _focusOrbLowColor = vorn::Color::White();
  vorn::Color _focusOrbHighColor{1, 0.05f, 0.03f, 1};
  std::vector<vorn::Handle<vorn::Material>> _leafMaterials;
  vorn::Color _leafLowColor{0.64f, 0.18f, 0.14f, 1};
  vorn::Color _leafMidColor{0.7f, 0.68f, 0.24f, 1};
  vorn::Color _leafHighColor{0.18f, 0.58f, 0.22f, 1};

  // Gaze exit.
  vorn::Handle<vorn::Node> _exitButtonTransform;
  vorn::Handle<vorn::Node> _exitProgressTransform;
  vorn::Handle<vorn::Material> _exitButtonMaterial;
  vorn::Handle<vorn::Material> _exitProgressMaterial;
  vorn::Handle<vorn::TextMesh> _exitButtonText;
  vorn::Handle<vorn::Collider> _exitButtonCollider;
  float _exitGazeTimer = 0;
  bool _fullExitRequested = false;
  vorn::Handle<vorn::Camera> _gazeCamera;
  float _nextRecenterAllowedAt = 0;
  bool _recenterButtonWasPressed = false;
  bool _returnButtonWasPressed = false;

  // Session timer.
  float _sessionElapsedOffsetSeconds = 0;
  std::int32_t _lastSessionTimerSecond = -1;
  vorn::Handle<vorn::TextMesh> _sessionTimerText;
  vorn::Handle<vorn::Node> _sessionTimerBackgroundTransform;
  vorn::Handle<vorn::Material> _sessionTimerBackgroundMaterial;

  // Texts rebuilt in place, so an unchanged readout or timer costs no allocation.
  std::string _textBuffer;
};

}  // namespace vantrel
