// The per-frame loop and the ways out: HOME hands the person to the headset's home through the
// host; the host's review request, the deadline, the APP key and a three-second gaze at the
// exit button all lead, once, to the summary hand-over. Also the clean-up on destruction.
#include <cmath>

#include <fmt/format.h>

#include "chroma/pico_chroma_video.hpp"
#include "host/host_activity.hpp"
#include "interaction/pico_vr_drag.hpp"
#include "review/pico_training_review_view.hpp"
#include "training/number_text.hpp"
#include "training/pico_breathing_voice.hpp"
#include "training/pico_panoramic_training.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/core/scene.hpp"
#include "xr/headset.hpp"

namespace vantrel::pico {

namespace {

constexpr float kReviewPollSeconds = 0.2f;
constexpr float kGazeConeDegrees = 8;
constexpr float kGazeDwellSeconds = 3;
constexpr vorn::Color kSummaryBackground{0.025f, 0.045f, 0.075f, 1};
constexpr vorn::Color kGazedExit{1, 0, 0, 1};

// The key on either controller, when the controller service is connected.
template <class Query>
bool EitherController(const xr::Headset* headset, Query&& query) {
  // A missing or unlinked headset counts as no key, and the query is then never called; hand 1 is
  // asked only when hand 0 says no.
  return headset && headset->ControllerLinked() && (query(*headset, 0) || query(*headset, 1));
}

}  // namespace

void PicoPanoramicTraining::Update() {
  // Only the frame that catches the HOME click stops here; later frames run on, because the latch
  // makes the handler return false.
  if (HandleHomeKey()) return;
  // Polled ahead of the readiness test, so the host can end the session while the instruments are
  // still being built.
  PollReviewRequest();
  if (leaving || !hudReady || !view || !metrics) return;
  UpdateBreathingGuide();
  TakeRelaySnapshot();
  if (UpdateRemainingTime()) return;
  UpdateInstruments();
  HandleAppKey();
  UpdateExitGaze();
}

bool PicoPanoramicTraining::HandleHomeKey() {
  // Nothing here clears this latch, so HOME goes to the host once per training.
  if (systemHomeRequested) return false;
  const auto* headset = engine().services().Get<xr::Headset>();
  if (!EitherController(headset, [](const xr::Headset& h, int hand) { return h.GetKeyClick(hand, xr::Key::Home); }))
    return false;
  systemHomeRequested = true;
  if (breathingVoice) breathingVoice->StopPrompts();
  host::FetchActivity(engine())->openSystemHome();
  return true;
}

void PicoPanoramicTraining::PollReviewRequest() {
  if (leaving) return;
  const float t = engine().time().unscaledTime();
  if (t < nextReviewCheck) return;
  // Counted from now rather than from the missed time, so a long frame leads to one host call, not
  // a burst of catch-up calls.
  nextReviewCheck = t + kReviewPollSeconds;
  if (host::FetchActivity(engine())->isTrainingReviewRequested()) ShowTrainingSummary("");
}

bool PicoPanoramicTraining::UpdateRemainingTime() {
  // Zero, the initial value, means a session without a deadline.
  if (sessionDeadlineElapsedMs < 1) return false;
  const std::int64_t remaining = RemainingSessionSeconds(sessionDeadlineElapsedMs, host::ElapsedRealtime(engine()));
  // The shown second starts at -1, which no remaining time equals, so the first pass writes the
  // caption; after that it changes once a second.
  if (remaining != displayedSessionSecond) {
    displayedSessionSecond = remaining;
    sessionTimer->SetText(CaptionValue("Time remaining", "הזמן שנותר", FormatSessionTime(remaining)));
  }
  if (remaining != 0) return false;
  ShowTrainingSummary("");
  return true;
}

void PicoPanoramicTraining::HandleAppKey() {
  if (EitherController(engine().services().Get<xr::Headset>(),
                       [](const xr::Headset& h, int hand) { return h.GetKeyDown(hand, xr::Key::App); }))
    LeaveMovie();
}

void PicoPanoramicTraining::UpdateExitGaze() {
  if (!exit || !exitText) return;
  const float angle = vorn::math::Angle(head->forward(), exit->position() - head->position());
  // Looking away or dragging resets the dwell to zero, so three separate one-second glances do not
  // add up to an exit.
  if (angle < kGazeConeDegrees && !(dragging && dragging->IsDragging()))
    gaze += engine().time().unscaledDeltaTime();
  else
    gaze = 0;
  exitText->SetColor(gaze > 0 ? kGazedExit : vorn::Color::White());
  // A countdown 3, 2, 1 while looked at.
  const int second = gaze > 0 ? static_cast<int>(std::ceil(kGazeDwellSeconds - gaze)) : 3;
  // The second is rounded up: 0.4 s of gaze leaves 2.6 and shows 3, 1.5 s shows 2, and 2.5 s shows
  // 1.
  if (second != displayedExitSecond) {
    displayedExitSecond = second;
    NumberText number;
    exitText->SetText(ExitCaption(number.Integer(second)));
  }
  if (gaze >= kGazeDwellSeconds) LeaveMovie();
}

std::int64_t PicoPanoramicTraining::RemainingSessionSeconds(std::int64_t deadlineMs, std::int64_t nowMs) {
  // Adding 999 rounds up: 1 ms left gives 1 and 1001 ms gives 2. Zero therefore appears only at
  // the deadline, and UpdateRemainingTime ends the session on it.
  return nowMs < deadlineMs ? (deadlineMs - nowMs + 999) / 1000 : 0;
}

std::string PicoPanoramicTraining::FormatSessionTime(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  // Exactly 3600 still reads 60:00, while 3661 reads 01:01:01.
  if (s > 3600) return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{:02}:{:02}", s / 60, s % 60);
}

void PicoPanoramicTraining::LeaveMovie() { ShowTrainingSummary(""); }

void PicoPanoramicTraining::ShowTrainingSummary(std::string_view) {
  if (leaving) return;
  // Set before the steps below, so a second exit, such as APP and the gaze completing in one
  // frame, returns at the guard and does not begin another review.
  leaving = true;
  if (headsetTelemetry) headsetTelemetry->Finish();
  if (breathingVoice) breathingVoice->StopPrompts();
  if (video) video->Stop();
  if (sessionVideo) engine().Destroy(*sessionVideo);
  if (dragging) dragging->SuspendForReview();
  if (panel) panel->SetActive(false);
  if (exit) exit->SetActive(false);
  if (vorn::Node* screen = scene().Find("MovieCinemaScreen")) screen->SetActive(false);
  scene().skybox = nullptr;
  for (vorn::Camera* camera : scene().FindObjectsOfType<vorn::Camera>()) {
    if (!camera->IsActiveAndEnabled()) continue;
    camera->SetClearFlags(vorn::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(kSummaryBackground);
  }
  const std::string report = host::FetchActivity(engine())->beginTrainingReview();
  // This local hides the camera member `view`; from here on the name means the summary component.
  auto& view = scene().CreateNode("PicoTrainingReview").AddComponent<PicoTrainingReviewView>();
  trainingReview = &view;
  // Holds the engine, not the training, which may be gone when the person acknowledges.
  view.Initialize(report, hebrew, head.get(), GraphShader.get(),
                  [engine = &engine()] { host::FetchActivity(*engine)->completeVrExit(); });
}

// A repeated message is still reported as handled, though the guard in ShowTrainingSummary makes
// it do nothing.
bool PicoPanoramicTraining::ReceiveHostMessage(std::string_view method, const std::string& argument) {
  if (method != "ShowTrainingSummary") return false;
  ShowTrainingSummary(argument);
  return true;
}

void PicoPanoramicTraining::OnDestroy() {
  // Repeats stops made by ShowTrainingSummary, because the component can be destroyed without an
  // exit having run.
  if (headsetTelemetry) headsetTelemetry->Finish();
  if (breathingVoice) breathingVoice->StopPrompts();
  if (video) video->Stop();
  if (texture) {
    texture->Release();
    engine().Destroy(*texture);
  }
  for (vorn::Material* material : {sky.get(), screenMaterial.get()})
    if (material) engine().Destroy(*material);
  for (const auto& object : created)
    if (object) engine().Destroy(*object);
}

}  // namespace vantrel::pico
