// The start sequence and the text helpers: settings from the host, a quiet scene, camera and
// head, dragging, the instrument panel with its texts, the exit button and the movie player;
// one frame later the instruments, the breathing guide and the voice.
#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "android/device_storage.hpp"
#include "chroma/pico_chroma_video.hpp"
#include "host/host_activity.hpp"
#include "host/playable_address.hpp"
#include "interaction/horizontal_forward.hpp"
#include "interaction/pico_vr_drag.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "text/pico_localization.hpp"
#include "text/pico_text_fit.hpp"
#include "training/pico_breathing_voice.hpp"
#include "training/pico_panoramic_training.hpp"
#include "vorn/audio/audio_source.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "vorn/core/type_name.hpp"
#include "vorn/physics/collider.hpp"
#include "vorn/render/primitives.hpp"
#include "vorn/render/renderable.hpp"
#include "xr/camera_rig.hpp"
#include "xr/headset.hpp"

namespace vantrel::pico {

namespace {

// Equal to the z of kHeadLockedPanel, so the panel stands 2.2 from the head whether it follows the
// head or stays in the room.
constexpr float kPanelDistance = 2.2f;
const vorn::Vector3 kHeadLockedPanel{0, -0.05f, 2.2f};
const vorn::Color kBreathingColor{0.2f, 0.8f, 1, 0.3f};  // 70 % transparent

// Half-second ticks, clamped, in seconds.
float Ticks(std::int32_t value, std::int32_t minimum) { return static_cast<float>(std::clamp(value, minimum, 120)) * 0.5f; }

}  // namespace

// Only launches the coroutine; all the work is in StartSequence, which can wait for a frame
// between its two halves.
void PicoPanoramicTraining::Start() { StartCoroutine(StartSequence()); }

// Without a camera the sequence ends here and hudReady is never set by it. ConfigureMovie has
// already asked the player to prepare before the wait, so a movie can fail before the instruments
// exist.
vorn::Routine PicoPanoramicTraining::StartSequence() {
  if (!SetUpSession()) co_return;
  co_await vorn::NextFrame{};
  BuildInstrumentPanel();
}

// Returns false only when no camera is found. The order matters: the settings decide what is
// captured and where the panel goes, the head must be known before anything is placed in front of
// it, and ConfigureMovie comes last because its handlers write to the status text.
bool PicoPanoramicTraining::SetUpSession() {
  vorn::Console& console = engine().console();

  // Must come before the first text is made: Label and CaptionValue go through PicoLocalization,
  // and ExitCaption reads `hebrew`.
  PicoLocalization::Language = PicoLocalization::Normalize(host::FetchActivity(engine())->getUiLanguage());
  hebrew = PicoLocalization::Rtl();
  console.Log("[PicoMovie] Saved application UI language=" + PicoLocalization::Language);

  ReadPresentationSettings();

  // The world runtime, were it in this scene, would draw and log over the movie. It lives in a
  // folder the training does not build on, so it is known by its type name.
  for (vorn::Component* component : scene().FindObjectsOfType<vorn::Component>(true))
    if (vorn::ShortTypeName(typeid(*component)) == "VantrelVornRuntime") component->SetEnabled(false);

  // The client is optional. Graph history is captured only when both settings ask for it, the same
  // condition under which BuildInstrumentPanel makes the graphs.
  signals = scene().FindObjectOfType<VantrelVornWebSocketClient>();
  if (signals) signals->SetCaptureGraphHistory(showGraphs && researchGraphs);

  auto* rig = scene().FindObjectOfType<xr::CameraRig>();
  if (rig) rig->VRModeEnabled = true;
  if (auto* headset = engine().services().Get<xr::Headset>()) {
    headset->StartVRMode();
    headset->EnableHomeKey(true);
  }

  // A rig is searched for a camera of its own; the scene's main camera is used only when there is
  // no rig.
  view = rig ? rig->node().GetComponentInChildren<vorn::Camera>() : vorn::Camera::main(scene());
  if (!view) {
    console.LogError("[PicoMovie] Missing camera");
    return false;
  }
  // Falls back to the camera's node, so `head` is set from here on and the code below uses it
  // without a check.
  head = rig && rig->head() ? rig->head() : &view->node();

  headsetTelemetry = &node().AddComponent<PicoHeadsetTelemetry>();
  headsetTelemetry->Initialize(head.get(), this);

  host::FetchActivity(engine())->registerTrainingReviewTarget(node().name());

  // Runs before the panel, the breathing ball and the movie's sound are made; called later, it
  // would switch off the training's own renderers too.
  QuietScene(rig ? &rig->node() : nullptr);

  dragging = &node().AddComponent<PicoVrDrag>();
  dragging->Initialize(GraphShader.get(), head.get());

  // `panel` is also the parent that Text and MakeLine attach to, so it has to be set before the
  // first Text call below.
  panel = &scene().CreateNode("MovieLiveMetrics");
  // This first placing is for the exit button: 0.35 below the head plus the button's own 0.75 puts
  // it 1.1 below head height. The panel itself is moved again further down, after the button has
  // been detached.
  PlaceInFront(*panel, 0.35f);

  exit = &NewNode("MovieExit", panel.get(), {0, -0.75f, 0});
  exitText = Text("Exit", {0, -0.75f, 0}, 0.018f);
  exitText->SetText(ExitCaption("3"));
  // The exit button stays where it first stood, in the room, whatever the panel does.
  exit->SetParent(nullptr, true);
  // The text was made under the panel with the same -0.75 offset as the button. Under its new
  // parent that offset has to be cleared, or the caption would hang below the button.
  exitText->node().SetParent(exit.get(), false);
  exitText->node().SetLocalPosition({0, 0, 0});

  // Head-locked, the panel becomes a child of the head and turns with it. Otherwise it is placed
  // once in the room, with the same distance and the same 0.05 drop.
  if (headLocked) {
    panel->SetParent(head.get(), false);
    panel->SetLocalPosition(kHeadLockedPanel);
    panel->SetLocalRotation(vorn::math::Identity());
  } else {
    PlaceInFront(*panel, 0.05f);
  }

  metrics = Text("HR", {-0.32f, -0.25f, 0}, 0.016f);
  sessionTimer = Text("SessionRemaining", RemainingTimeDefaultPosition, 0.013f);

  sessionDeadlineElapsedMs = host::LaunchIntentLongExtra(engine(), host::kSessionDeadlineElapsedMsExtra, 0);
  sessionTimer->SetText(CaptionValue("Time remaining", "הזמן שנותר", "--"));

  // Prepared and MovieFailed set this text without checking it, so it must exist before
  // ConfigureMovie starts the player.
  status = Text("MovieStatus", {0, -0.46f, 0}, 0.01f);
  status->SetText(Label("Loading panoramic video...", "טוען סרט פנורמי"));

  video = &node().AddComponent<vorn::VideoPlayer>();
  // Playback is started by Prepared, once the texture and the screen or sky are in place.
  video->playOnAwake = false;
  sessionVideo = &node().AddComponent<PicoChromaVideo>();
  sessionVideo->Initialize(head.get(), video.get(), exit.get(), dragging.get());
  dragging->Register(exit.get());

  ConfigureMovie();
  return true;
}

// Durations are stored as half-second ticks. The defaults of 8 in and 12 out with no holds give 4
// s and 6 s, a cycle of 10 s. Inhale and exhale are at least one tick, 0.5 s, while a hold may be
// zero; the upper limit of 120 ticks is 60 s.
void PicoPanoramicTraining::ReadPresentationSettings() {
  const auto preferences = host::SharedPreferences(engine(), host::kPresentationPreferences);
  showGraphs = preferences->getBoolean("graphs", true);
  researchGraphs = preferences->getString("graph_type", "basic") == "research";
  headLocked = preferences->getBoolean("head_locked", true);
  showBreathing = preferences->getBoolean("breathing", true);
  voicePrompts = preferences->getBoolean("voice_prompts", true);
  inhaleSeconds = Ticks(preferences->getInt("inhale_ticks", 8), 1);
  holdInSeconds = Ticks(preferences->getInt("hold_in_ticks", 0), 0);
  exhaleSeconds = Ticks(preferences->getInt("exhale_ticks", 12), 1);
  holdOutSeconds = Ticks(preferences->getInt("hold_out_ticks", 0), 0);
}

// Renderers below `rig` are spared; with a null `rig` no renderer is. Cameras are set to clear to
// the skybox because ShowPanoramicSky shows the movie there.
void PicoPanoramicTraining::QuietScene(const vorn::Node* rig) {
  for (vorn::Renderable* renderer : scene().FindObjectsOfType<vorn::Renderable>())
    if (renderer->IsActiveAndEnabled() && !(rig && renderer->node().IsChildOf(*rig))) renderer->SetEnabled(false);
  for (vorn::AudioSource* source : scene().FindObjectsOfType<vorn::AudioSource>())
    if (source->IsActiveAndEnabled()) source->Stop();
  for (vorn::Camera* camera : scene().FindObjectsOfType<vorn::Camera>())
    if (camera->IsActiveAndEnabled()) camera->SetClearFlags(vorn::CameraClearFlags::Skybox);
}

// Needs `head`. `drop` is taken along the world's up axis, not the head's, so a tilted head does
// not shift the target sideways.
void PicoPanoramicTraining::PlaceInFront(vorn::Node& target, float drop) const {
  const vorn::Vector3 direction = PicoChromaPlacement::HorizontalForward(head->forward());
  target.SetPositionAndRotation(head->position() + direction * kPanelDistance - vorn::math::Up() * drop,
                                vorn::math::LookRotation(direction));
}

// Handlers and player settings all go in before Prepare, so no notification can arrive without a
// listener. A refused address takes the same failure path as a player error.
void PicoPanoramicTraining::ConfigureMovie() {
  movieUrl = std::string(DefaultMovieUrl);
  const auto preferences = host::SharedPreferences(engine(), host::kMoviePreferences);
  // The default address applies when no path is stored; a null result becomes an empty string.
  movieUrl = preferences->getString("path", movieUrl).value_or("");
  movieHash = TelemetryHash(movieUrl);
  // The projection is remembered per movie, under a key that contains the address, so `movieUrl`
  // must have its final value by now. Prepared passes the choice on to PicoMovieFormat::Resolve.
  requestedProjection = preferences->getString("projection:" + movieUrl, "auto").value_or("");
  engine().console().Log("[PicoMovie] Direct original source: " + movieUrl);

  vorn::VideoPlayer& player = *video;
  // Needed for the first frame only: OnFirstFrame turns it off again.
  player.sendFrameReadyEvents = true;
  // The player may outlive the component on their node, so its handlers hold a handle.
  const vorn::Handle<PicoPanoramicTraining> self(this);
  player.frameReady.Subscribe([self](vorn::VideoPlayer& p, std::int64_t index) {
    if (self) self->OnFirstFrame(p, index);
  });
  player.waitForFirstFrame = true;
  player.skipOnDrop = true;
  player.isLooping = true;
  // The texture itself is assigned in Prepared, when the picture's size is known.
  player.renderMode = vorn::VideoRenderMode::RenderTexture;
  player.audioOutputMode = vorn::VideoAudioOutputMode::AudioSource;
  auto& sound = node().AddComponent<vorn::AudioSource>();
  // Zero makes the sound two-dimensional, so it does not change as the head turns or moves.
  sound.spatialBlend = 0;
  player.SetTargetAudioSource(0, &sound);
  player.prepareCompleted.Subscribe([self](vorn::VideoPlayer& p) {
    if (self) self->Prepared(p);
  });
  player.errorReceived.Subscribe([self](vorn::VideoPlayer& p, const std::string& message) {
    if (self) self->OnPlayerError(p, message);
  });

  auto playable = host::PlayableAddress(movieUrl, engine().services().Get<android::DeviceStorage>());
  // The reason is copied into the posted task because `playable` is gone by the time it runs.
  if (auto* refused = std::get_if<host::RefusedAddress>(&playable)) {
    // Reported as the player reports a file it cannot open: in a later frame, on the main thread.
    engine().Post([self, reason = refused->reason] {
      // Both the component and its player may have been destroyed before the task runs, so each is
      // checked again.
      if (self && self->video) self->OnPlayerError(*self->video, reason);
    });
    return;
  }
  player.url = std::get<std::string>(playable);
  player.Prepare();
}

// Steers where things attach by changing `panel`: first to the optional node for graphs and dial,
// then back to the HUD for the breathing guide.
void PicoPanoramicTraining::BuildInstrumentPanel() {
  vorn::Node* hud = panel.get();
  vorn::Node& optional = NewNode("OptionalGraphs", hud, {0, 0, 0});
  panel = &optional;
  // With basic graphs none of these four are made, and only the relaxation dial below is.
  if (showGraphs && researchGraphs) {
    DraggableGroup("HeartGraph", [&] {
      bvpGraph = std::make_unique<MovieGraph>(*this, "BVP", 0.14f, vorn::Color{0, 1, 1, 1}, 300, 0.65f, false);
    });
    DraggableGroup("FocusGraph", [&] {
      bphegGraph = std::make_unique<MovieGraph>(*this, "BPHEG", -0.06f, vorn::Color{1, 0.2f, 0.85f, 1}, 2400, 0.65f, true);
    });
    DraggableGroup("OxygenColumn", [&] {
      oxygenColumn =
          std::make_unique<MetricColumn>(*this, "Oxygen", "חמצן בדם", 0.34f, 100.0f, vorn::Color{0, 1, 1, 1}, 80.0f);
    });
    DraggableGroup("PerfusionColumn", [&] {
      piColumn = std::make_unique<MetricColumn>(*this, "Perfusion", "PI%", 0.68f, 20.0f,
                                                vorn::Color{1, 0.72f, 0.1f, 1}, 0.0f);
    });
  }
  DraggableGroup("RelaxationDial", [&] { ratioDial = std::make_unique<RatioDial>(*this); });
  panel = hud;
  // The dial is built even when graphs are off; hiding this node hides it together with any
  // graphs.
  optional.SetActive(showGraphs);

  BuildBreathingGuide();

  breathingVoice = &node().AddComponent<PicoBreathingVoice>();
  // `movieFailed` may already be true, since a failure can arrive during the frame StartSequence
  // waits. MovieFailed had no voice to stop then, so the prompts are kept off here.
  breathingVoice->Initialize(showBreathing && voicePrompts && !movieFailed);

  breathingStarted = engine().time().unscaledTime();
  UpdateBreathingGuide();

  // Moves the status from the centre to 0.25 below the heart rate text, in the same column.
  status->node().SetLocalPosition({-0.32f, -0.5f, 0});
  engine().console().Log("[PicoMovie] Head-locked transparent HUD: BVP, BPHEG, LF/HF, HR");

  for (vorn::TextMesh* text : {metrics.get(), sessionTimer.get(), status.get()}) dragging->Register(&text->node());

  drained.reserve(VantrelVornWebSocketClient::kMaxRawSamples);
  statusTexts = {Label("NO LIVE SIGNAL", "אין אות חי"),
                 Label("LF/HF: waiting for calculated data", "ממתין לנתוני שונות דופק"), std::string()};
  // Set last, when every instrument, text and the voice above exist.
  hudReady = true;
}

// The ball and caption are made even when the guide is switched off, and then only deactivated, so
// their pointers are set either way. `panel` is swapped by hand here, as DraggableGroup does it,
// so that Text puts the caption in the group.
void PicoPanoramicTraining::BuildBreathingGuide() {
  vorn::Node* hud = panel.get();
  vorn::Node& group = NewNode("DraggableBreathingGuide", hud, {0, 0, 0});
  panel = &group;

  vorn::Node& ball = vorn::CreatePrimitive(scene(), vorn::PrimitiveType::Sphere, "BreathingGuide70PercentTransparent");
  ball.SetParent(&group, false);
  // Behind the caption's plane: with the panel 2.2 from the head, the ball's depth is 2.85.
  ball.SetLocalPosition({-0.18f, 0.03f, 0.65f});
  if (auto* collider = ball.GetComponent<vorn::Collider>()) engine().DestroyImmediate(*collider);
  breathingMaterial = &NewMaterial(BreathingShader.get(), "BreathingGuide", kBreathingColor);
  ball.GetComponent<vorn::Renderable>()->SetSharedMaterial(breathingMaterial.get());
  breathingBall = &ball;

  breathingCaption = Text("BreathingPhase", {-0.18f, 0.37f, 0}, 0.019f);
  breathingCaption->SetFontStyle(vorn::FontStyle::Bold);
  ball.SetActive(showBreathing);
  breathingCaption->node().SetActive(showBreathing);
  ball.SetLocalScale(vorn::Vector3(0.28f));

  dragging->Register(&group);
  panel = hud;
}

vorn::Node& PicoPanoramicTraining::NewNode(const std::string& name, vorn::Node* parent,
                                           const vorn::Vector3& localPosition) {
  vorn::Node& created = scene().CreateNode(name, parent);
  created.SetLocalPosition(localPosition);
  return created;
}

// Each call makes a separate material, so recolouring one line or ball leaves the others alone.
vorn::Material& PicoPanoramicTraining::NewMaterial(vorn::Shader* shader, const std::string& name,
                                                   const vorn::Color& color) {
  auto& material = engine().CreateAsset<vorn::Material>(shader, name);
  material.SetColor(color);
  created.emplace_back(&material);
  return material;
}

vorn::LineRenderer* PicoPanoramicTraining::MakeLine(const std::string& name, const vorn::Color& color, float width) {
  auto& line = NewNode(name, panel.get(), {0, 0, 0}).AddComponent<vorn::LineRenderer>();
  // Points are relative to the node, so the line moves along when its group is dragged or the
  // panel follows the head.
  line.SetUseWorldSpace(false);
  line.SetSharedMaterial(&NewMaterial(GraphShader.get(), name, color));
  line.SetStartWidth(width);
  line.SetEndWidth(width);
  return &line;
}

// Attaches to whatever `panel` is at the time of the call, so a text meant for a draggable group
// must be made while that group is current.
vorn::TextMesh* PicoPanoramicTraining::Text(const std::string& name, const vorn::Vector3& position, float size) {
  vorn::Node& textNode = NewNode(name, panel.get(), position);
  auto& text = textNode.AddComponent<vorn::TextMesh>();
  if (vorn::Font* font = PicoLocalization::Font()) text.SetFont(font);
  text.SetFontSize(48);
  text.SetCharacterSize(size);
  text.SetAnchor(vorn::TextAnchor::MiddleCenter);
  text.SetColor(vorn::Color::White());
  auto& fit = textNode.AddComponent<PicoTextFit>();
  fit.Height = 0.16f;
  // The width limit is chosen by node name; renaming "HR" or "SessionRemaining" would silently
  // give that text the general 1.8.
  fit.Width = name == "SessionRemaining" ? 1.05f : name == "HR" ? 0.95f : 1.8f;
  return &text;
}

std::string PicoPanoramicTraining::Label(std::string_view english, std::string_view hebrewText) const {
  return PicoLocalization::Label(english, hebrewText);
}

std::string PicoPanoramicTraining::CaptionValue(std::string_view english, std::string_view hebrewText,
                                                std::string_view value) const {
  return PicoLocalization::CaptionValue(english, hebrewText, value);
}

// The count changes sides with the language: "3" gives "EXIT (3)" in English, while in Hebrew the
// "(3)" comes first in the string.
std::string PicoPanoramicTraining::ExitCaption(std::string_view seconds) const {
  const std::string label = Label("EXIT", "יציאה");
  return hebrew ? fmt::format("({}) {}", seconds, label) : fmt::format("{} ({})", label, seconds);
}

// `build` runs before this returns, with `panel` pointing at the new group, so what it makes
// through Text or MakeLine lands there. The group sits at its parent's origin, so positions inside
// it still read as panel positions. Restoring `panel` at the end keeps the next group from nesting
// in this one.
void PicoPanoramicTraining::DraggableGroup(const std::string& name, const std::function<void()>& build) {
  vorn::Node* parent = panel.get();
  vorn::Node& group = NewNode("Draggable" + name, parent, {0, 0, 0});
  panel = &group;
  build();
  dragging->Register(&group);
  panel = parent;
}

}  // namespace vantrel::pico
