#pragma once
// The panoramic movie training: a 360, 180 or flat movie plays around the person while a
// head-locked panel shows their live heart signals (pulse and focus traces, a relaxation dial
// for LF/HF, oxygen and perfusion columns, heart rate, time remaining, a status line) and a
// breathing sphere paces inhale, hold and exhale. The session ends by deadline, APP key,
// exit-button gaze or host request, and hands over to the training summary; HOME hands the
// person to the headset's home through the host.
//
// The start sequence takes two frames: settings, quieting, camera, panel, texts, exit button
// and the movie player; then the instruments, the breathing guide and the voice. Host calls
// are not caught here: a failing one ends the step that made it (the engine reports it).
//
// The component owns the nodes, materials, meshes and textures it creates, and releases the
// materials, meshes and textures when it is destroyed.
//
// Spread over files by concern: setup.cpp (start sequence, text helpers), playback.cpp,
// instruments.cpp, breathing.cpp, loop.cpp (per-frame loop, exits, summary, clean-up),
// telemetry.cpp (what the headset telemetry reads).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

#include "android/host_message.hpp"
#include "movie/panorama.hpp"
#include "relay/records.hpp"
#include "relay/web_socket_client.hpp"
#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/telemetry_source.hpp"
#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"
#include "vorn/core/node.hpp"
#include "vorn/render/camera.hpp"
#include "vorn/render/line_renderer.hpp"
#include "vorn/render/material.hpp"
#include "vorn/render/mesh.hpp"
#include "vorn/render/mesh_renderer.hpp"
#include "vorn/render/render_texture.hpp"
#include "vorn/render/shader.hpp"
#include "vorn/text/text_mesh.hpp"
#include "vorn/video/video_player.hpp"

namespace vantrel::pico {

class PicoBreathingVoice;
class PicoChromaVideo;
class PicoTrainingReviewView;
class PicoVrDrag;

class PicoPanoramicTraining final : public vorn::Component,
                                    public android::HostMessageReceiver,
                                    public TelemetrySource {
 public:
  static constexpr float PanoramaRotationDegrees = kPanoramaRotationDegrees;
  static inline vorn::Vector3 RemainingTimeDefaultPosition{-0.18f, 0.49f, 0};

  // Scene-assigned shaders.
  vorn::Handle<vorn::Shader> PanoramicShader;
  vorn::Handle<vorn::Shader> ScreenShader;
  vorn::Handle<vorn::Shader> GraphShader;
  vorn::Handle<vorn::Shader> BreathingShader;

  // Where the host's movie is unless its "pico_movie" preferences name another.
  static constexpr std::string_view DefaultMovieUrl =
      "/storage/emulated/0/Android/data/com.tindral.FernGate/files/internal/345/360_GI_TheRiver.mp4";

  // --- Instruments (instruments.cpp). Each builds its parts under the owner's current panel.
  class MovieGraph {
   public:
    MovieGraph(PicoPanoramicTraining& owner, const std::string& name, float center, const vorn::Color& color,
               int capacity, float width, bool inverted);
    // NaN and infinite values are ignored; beyond `capacity` the oldest goes.
    void Add(float value);
    void Draw(bool live);

   private:
    vorn::Mesh* Create(PicoPanoramicTraining& owner, const std::string& name, const vorn::Color& color, float z,
                       vorn::Handle<vorn::MeshRenderer>& target);

    // The newest `capacity` values (oldest first).
    std::span<const float> Values() const;

    // The values, oldest first, with room for as many again: the older half goes at once
    // when it is full, so a sample does not move the whole trace.
    std::vector<float> history;
    vorn::Handle<vorn::Mesh> mesh, outlineMesh;
    vorn::Handle<vorn::MeshRenderer> renderer, outlineRenderer;
    vorn::Handle<vorn::TextMesh> label;
    std::string displayName;
    std::string unavailable;
    int capacity;
    float center;
    float width;
    bool dirty = false;
    bool inverted;
    bool showNumeric;
    std::string labelText;  // rebuilt in place
  };

  class MetricColumn {
   public:
    MetricColumn(PicoPanoramicTraining& owner, const std::string& name, const std::string& title, float x,
                 float maximum, const vorn::Color& color, float minimum);
    void Draw(bool available, double number);

   private:
    vorn::Handle<vorn::LineRenderer> fill;
    vorn::Handle<vorn::TextMesh> value;
    float x, maximum, minimum;
    std::optional<double> drawn;  // the number shown, so an unchanged one is not written again
  };

  class RatioDial {
   public:
    explicit RatioDial(PicoPanoramicTraining& owner);
    void Draw(bool live, float ratio);
    // On the dial's circle: `angle` degrees counter-clockwise from the right, `radius` metres.
    vorn::Vector3 Point(float angle, float radius) const;

   private:
    vorn::Handle<vorn::LineRenderer> needle;
    vorn::Handle<vorn::TextMesh> value;
    vorn::Vector3 center{0.47f, -0.36f, 0};
    std::optional<float> drawn;  // the ratio shown, so an unchanged one is not written again
  };

  // --- Text helpers (setup.cpp).
  // A text line under the current panel: interface font, size 48, centred, white, fitted.
  vorn::TextMesh* Text(const std::string& name, const vorn::Vector3& position, float size);
  std::string Label(std::string_view english, std::string_view hebrewText) const;
  std::string CaptionValue(std::string_view english, std::string_view hebrewText, std::string_view value) const;
  // "EXIT (3)", or "(3) " + the label when the interface is right to left.
  std::string ExitCaption(std::string_view seconds) const;
  // Builds "Draggable" + name under the current panel with `build` and registers it for dragging.
  void DraggableGroup(const std::string& name, const std::function<void()>& build);

  // --- Playback (playback.cpp).
  void Prepared(vorn::VideoPlayer& player);
  void MovieFailed(std::string_view caption, std::string_view reason);

  // --- Instruments (instruments.cpp).
  static float ColumnFraction(double number, float minimum, float maximum);
  static float RatioDialAngle(float value);
  // received > 0, now >= received and now - received < timeout, in milliseconds.
  static bool Fresh(std::int64_t now, std::int64_t received, int timeout);

  // --- Breathing (breathing.cpp).
  // The phase (0 inhale, 1 hold in, 2 exhale, 3 hold out) `elapsed` seconds into the pattern,
  // and how far the sphere is grown, 0 to 1.
  static int BreathingPhase(float elapsed, float inhale, float holdIn, float exhale, float holdOut, float& expansion);
  void UpdateBreathingGuide();

  // --- Loop and exits (loop.cpp).
  // Whole seconds left, rounded up; 0 once the deadline is reached.
  static std::int64_t RemainingSessionSeconds(std::int64_t deadlineMs, std::int64_t nowMs);
  // "MM:SS", or "HH:MM:SS" above an hour.
  static std::string FormatSessionTime(std::int64_t seconds);
  void LeaveMovie();
  // Ends the movie and shows the summary, once; the host may call it by name.
  void ShowTrainingSummary(std::string_view ignored);
  bool ReceiveHostMessage(std::string_view method, const std::string& argument) override;

  // --- What the headset telemetry reads (telemetry.cpp).
  const vorn::Texture* TelemetryTexture() const override;
  int TelemetryBreathingPhase() const override;
  void FillTelemetryContext(PicoHeadsetTelemetry::Context& context) const override;
  int TelemetryTargets(const vorn::Vector3& origin, const vorn::Vector3& direction) const override;

  BOOST_DESCRIBE_CLASS(PicoPanoramicTraining, (vorn::Component),
                       (PanoramicShader, ScreenShader, GraphShader, BreathingShader), (), ())

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Start sequence (setup.cpp): the first step returns false when it ended early.
  vorn::Routine StartSequence();
  bool SetUpSession();
  void ReadPresentationSettings();
  void QuietScene(const vorn::Node* rig);
  void PlaceInFront(vorn::Node& node, float drop) const;
  void ConfigureMovie();
  void BuildInstrumentPanel();
  void BuildBreathingGuide();
  vorn::Material& NewMaterial(vorn::Shader* shader, const std::string& name, const vorn::Color& color);
  // Lines of the instruments: a node under the current panel with a line in its local space.
  vorn::LineRenderer* MakeLine(const std::string& name, const vorn::Color& color, float width);
  vorn::Node& NewNode(const std::string& name, vorn::Node* parent, const vorn::Vector3& localPosition);

  // Playback (playback.cpp).
  void OnFirstFrame(vorn::VideoPlayer& player, std::int64_t index);
  void OnPlayerError(vorn::VideoPlayer& player, const std::string& message);
  void ShowCinemaScreen(int width, int height, const std::string& format, float layout);
  void ShowPanoramicSky(const std::string& format, float layout);

  // Loop (loop.cpp, instruments.cpp).
  bool HandleHomeKey();
  void PollReviewRequest();
  bool UpdateRemainingTime();
  void TakeRelaySnapshot();
  void UpdateInstruments();
  void HandleAppKey();
  void UpdateExitGaze();
  std::int64_t NowEpochMs() const;

  // --- State (in the order of the training's data model).
  vorn::Handle<vorn::Material> screenMaterial;
  std::string requestedProjection = "auto";
  vorn::Handle<vorn::Node> breathingBall;
  vorn::Handle<vorn::Material> breathingMaterial;
  vorn::Handle<vorn::TextMesh> breathingCaption;
  float breathingStarted = 0;
  bool showGraphs = true;
  bool headLocked = true;
  bool showBreathing = true;
  bool researchGraphs = false;
  float inhaleSeconds = 4;
  float holdInSeconds = 0;
  float exhaleSeconds = 6;
  float holdOutSeconds = 0;
  int lastBreathingPhase = -1;
  bool voicePrompts = true;
  bool movieHasFrame = false;
  bool breathingClockStarted = false;
  bool movieFailed = false;
  vorn::Handle<PicoBreathingVoice> breathingVoice;
  vorn::Handle<vorn::VideoPlayer> video;
  vorn::Handle<PicoHeadsetTelemetry> headsetTelemetry;
  vorn::Handle<PicoChromaVideo> sessionVideo;
  vorn::Handle<PicoVrDrag> dragging;
  vorn::Handle<vorn::RenderTexture> texture;
  vorn::Handle<vorn::Material> sky;
  vorn::Handle<vorn::Node> panel;
  vorn::Handle<vorn::Node> exit;
  vorn::Handle<vorn::Camera> view;
  vorn::Handle<vorn::Node> head;
  vorn::Handle<vorn::TextMesh> metrics;
  vorn::Handle<vorn::TextMesh> status;
  vorn::Handle<vorn::TextMesh> exitText;
  vorn::Handle<vorn::TextMesh> sessionTimer;
  std::int64_t sessionDeadlineElapsedMs = 0;
  std::int64_t displayedSessionSecond = -1;
  std::unique_ptr<MovieGraph> bvpGraph, bphegGraph;
  std::unique_ptr<RatioDial> ratioDial;
  std::unique_ptr<MetricColumn> oxygenColumn, piColumn;
  vorn::Handle<VantrelVornWebSocketClient> signals;
  float gaze = 0;
  bool leaving = false;
  bool hebrew = false;
  bool loggedLive = false;
  bool hudReady = false;
  bool systemHomeRequested = false;
  vorn::Handle<PicoTrainingReviewView> trainingReview;
  float nextReviewCheck = 0;

  // Where the movie comes from, as the host named it (the player gets its local form).
  std::string movieUrl;
  std::string movieHash;  // movieUrl's telemetry hash, worked out once
  // Every material and mesh made here, released on destruction.
  std::vector<vorn::Handle<vorn::Object>> created;
  // This frame's relay reading, copied and drained in place so a frame allocates nothing.
  VantrelVornWebSocketSnapshot snapshot;
  std::vector<VantrelVornRawSample> drained;
  bool live = false;
  std::int64_t now = 0;
  // Texts fixed once the interface language is known, and what the changing ones show now.
  std::array<std::string, 3> statusTexts;  // no live signal, waiting for LF/HF, live
  int displayedHeartRate = -2;             // -1 shows "--"
  int displayedExitSecond = 3;
};

}  // namespace vantrel::pico
