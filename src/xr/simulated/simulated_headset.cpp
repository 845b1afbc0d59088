#include "xr/simulated/simulated_headset.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vorn/core/engine.hpp"
#include "xr/camera_rig.hpp"
#include "xr/controllers.hpp"

namespace xr::simulated {
namespace {

using vorn::Quaternion;
using vorn::Vector3;

Button ButtonOf(Key key) {
  switch (key) {
    case Key::Home: return Button::Home;
    case Key::App: return Button::App;
    case Key::Trigger: return Button::Trigger;
  }
  return Button::Home;
}

class SimulatedHeadset final : public Headset, public vorn::FrameStartWork {
 public:
  SimulatedHeadset(vorn::Engine& engine, std::unique_ptr<InputSource> input) : engine_(engine), input_(std::move(input)) {
    engine_.AddFrameStartWork(*this);
  }
  ~SimulatedHeadset() override {
    engine_.RemoveFrameStartWork(*this);
  }

  void RunFrameStartWork() override {
    input_->Sample(engine_.time(), state_);
    const double now = engine_.time().unscaledTimeAsDouble();
    for (int hand = 0; hand < kHandCount; ++hand) {
      const bool usable = state_.controllerLink && state_.connected[hand];
      for (int b = 0; b < kButtonCount; ++b) {
        ButtonState& button = buttons_[hand][b];
        const bool held = usable && state_.held[hand][b] && (b != static_cast<int>(Button::Home) || homeKeyEnabled_);
        button.down = held && !button.held;
        button.up = !held && button.held;
        button.click = button.up && now - button.downAt < kLongPressSeconds;
        if (button.down) button.downAt = now;
        button.held = held;
      }
    }
    head_ = Tracked(state_.head);
    for (int hand = 0; hand < kHandCount; ++hand) controllers_[hand] = Tracked(state_.controllers[hand]);
    MoveAttached();
    ListInputDevices();
  }

  // --- VR mode and HOME.
  void StartVRMode() override { vrModeStarted_ = true; }
  bool vrModeStarted() const override { return vrModeStarted_; }
  void EnableHomeKey(bool enabled) override { homeKeyEnabled_ = enabled; }
  bool homeKeyEnabled() const override { return homeKeyEnabled_; }

  // --- Controllers.
  bool ControllerLinked() const override { return state_.controllerLink; }
  bool ControllerConnected(int hand) const override { return ValidHand(hand) && state_.connected[hand]; }
  bool GetKey(int hand, Key key) const override { return Button(hand, ButtonOf(key)).held; }
  bool GetKeyDown(int hand, Key key) const override { return Button(hand, ButtonOf(key)).down; }
  bool GetKeyUp(int hand, Key key) const override { return Button(hand, ButtonOf(key)).up; }
  bool GetKeyClick(int hand, Key key) const override { return Button(hand, ButtonOf(key)).click; }

  // --- Eyes and sensors.
  bool EyeTrackingSupported() const override { return state_.eyeTrackingSupported; }
  void SetEyeTrackingEnabled(bool enabled) override { eyeTrackingEnabled_ = enabled; }
  bool eyeTrackingEnabled() const override { return eyeTrackingEnabled_; }
  void SetTrackingMode(int mode) override { trackingMode_ = mode; }
  int TrackingMode() const override { return trackingMode_; }

  bool GetEyeTrackingData(EyeTrackingData& data) const override {
    if (!EyeDataFlowing()) return false;
    data = {};
    int eyeStatus[2] = {0, 0};
    if (state_.gazePoint) {
      data.combinedEyeGazePoint = *state_.gazePoint;
      data.leftEyeGazePoint = *state_.gazePoint - Vector3(kHalfInterpupillaryDistance, 0, 0);
      data.rightEyeGazePoint = *state_.gazePoint + Vector3(kHalfInterpupillaryDistance, 0, 0);
      data.combinedEyePoseStatus |= kGazePointValid;
      eyeStatus[0] |= kGazePointValid;
      eyeStatus[1] |= kGazePointValid;
    }
    if (state_.gazeDirection) {
      const Vector3 direction = vorn::math::Normalized(*state_.gazeDirection);
      data.combinedEyeGazeVector = data.leftEyeGazeVector = data.rightEyeGazeVector = direction;
      data.combinedEyePoseStatus |= kGazeVectorValid;
      eyeStatus[0] |= kGazeVectorValid;
      eyeStatus[1] |= kGazeVectorValid;
    }
    float* openness[2] = {&data.leftEyeOpenness, &data.rightEyeOpenness};
    float* pupils[2] = {&data.leftEyePupilDilation, &data.rightEyePupilDilation};
    for (int eye = 0; eye < 2; ++eye) {
      if (state_.openness[eye]) {
        *openness[eye] = *state_.openness[eye];
        eyeStatus[eye] |= kEyeOpennessValid;
      }
      if (state_.pupilDilation[eye]) {
        *pupils[eye] = *state_.pupilDilation[eye];
        eyeStatus[eye] |= kEyePupilDilationValid;
      }
    }
    data.leftEyePoseStatus = eyeStatus[0];
    data.rightEyePoseStatus = eyeStatus[1];
    return true;
  }

  bool GetEyeTrackingGazeRay(GazeRay& ray) const override {
    if (!EyeDataFlowing()) return false;
    ray.isValid = state_.gazeDirection.has_value();
    ray.origin = head_.position + head_.rotation * state_.gazePoint.value_or(Vector3(0));
    ray.direction = head_.rotation * vorn::math::Normalized(state_.gazeDirection.value_or(vorn::math::Forward()));
    return true;
  }

  int TrackingState() const override { return state_.trackingState; }
  int SixDofQualityStatus() const override { return state_.sixDofQuality; }
  int ProximityStatus() const override { return state_.proximity; }

  // --- Generic XR input.
  std::span<const InputDevice> InputDevices() const override { return devices_; }

  bool TryGetCenterEyePose(Vector3& position, Quaternion& rotation) const override {
    position = head_.position;
    rotation = head_.rotation;
    return true;
  }

  bool RecenterInputSubsystems() override {
    // New tracking origin: below the head (height kept), turned to the head's heading.
    Vector3 forward = state_.head.rotation * vorn::math::Forward();
    forward.y = 0;
    const float yaw = forward.x == 0 && forward.z == 0 ? 0.0f : std::atan2(forward.x, forward.z) * vorn::math::kRad2Deg;
    recenterRotation_ = vorn::math::Inverse(vorn::math::AngleAxis(yaw, vorn::math::Up()));
    recenterOrigin_ = {state_.head.position.x, 0, state_.head.position.z};
    head_ = Tracked(state_.head);
    for (int hand = 0; hand < kHandCount; ++hand) controllers_[hand] = Tracked(state_.controllers[hand]);
    MoveAttached();
    return true;
  }

  // --- Scene objects that follow the tracking.
  void Attach(CameraRig& rig) override { AddOnce(rigs_, rig); }
  void Detach(CameraRig& rig) override { std::erase(rigs_, vorn::Handle<CameraRig>(rig)); }
  void Attach(Controllers& controllers) override { AddOnce(controllerSets_, controllers); }
  void Detach(Controllers& controllers) override { std::erase(controllerSets_, vorn::Handle<Controllers>(controllers)); }

 private:
  struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
    bool click = false;
    double downAt = 0;
  };

  static bool ValidHand(int hand) { return hand >= 0 && hand < kHandCount; }
  const ButtonState& Button(int hand, simulated::Button button) const {
    static const ButtonState none;
    return ValidHand(hand) ? buttons_[hand][static_cast<int>(button)] : none;
  }
  bool EyeDataFlowing() const { return state_.eyeTrackingSupported && eyeTrackingEnabled_; }

  Pose Tracked(const Pose& raw) const {
    return {recenterRotation_ * (raw.position - recenterOrigin_), vorn::math::Normalize(recenterRotation_ * raw.rotation)};
  }

  template <class T>
  static void AddOnce(std::vector<vorn::Handle<T>>& list, T& item) {
    if (std::find(list.begin(), list.end(), vorn::Handle<T>(item)) == list.end()) list.emplace_back(item);
  }

  static void Place(vorn::Node* node, const Pose& pose) {
    if (!node) return;
    node->SetLocalPosition(pose.position);
    node->SetLocalRotation(pose.rotation);
  }

  void MoveAttached() {
    for (const auto& rig : rigs_)
      if (rig) Place(rig->head(), head_);
    for (const auto& set : controllerSets_)
      if (set)
        for (int hand = 0; hand < kHandCount; ++hand) Place(set->model(hand), controllers_[hand]);
  }

  // The device list changes only with the connections, so it is rebuilt only then.
  void ListInputDevices() {
    const bool connected[2] = {state_.controllerLink && state_.connected[0], state_.controllerLink && state_.connected[1]};
    const bool eyes = state_.eyeTrackingSupported;
    if (devicesListed_ && connected[0] == listed_[0] && connected[1] == listed_[1] && eyes == listedEyes_) {
      for (auto& device : devices_) {
        if (!(device.characteristics & kController)) continue;
        const int hand = device.characteristics & kLeft ? 0 : 1;
        device.primaryButton = buttons_[hand][static_cast<int>(Button::Primary)].held;
        device.secondaryButton = buttons_[hand][static_cast<int>(Button::Secondary)].held;
      }
      return;
    }
    devicesListed_ = true;
    listed_[0] = connected[0];
    listed_[1] = connected[1];
    listedEyes_ = eyes;
    devices_.clear();
    devices_.push_back({"Simulated Headset", kHeadMounted | (eyes ? kEyeTracking : 0u), false, false, false});
    for (int hand = 0; hand < kHandCount; ++hand)
      if (connected[hand])
        devices_.push_back({hand == 0 ? "Simulated Controller 0" : "Simulated Controller 1",
                            kController | kHeldInHand | (hand == 0 ? kLeft : kRight), true,
                            buttons_[hand][static_cast<int>(Button::Primary)].held,
                            buttons_[hand][static_cast<int>(Button::Secondary)].held});
  }

  vorn::Engine& engine_;
  std::unique_ptr<InputSource> input_;
  InputState state_;
  Pose head_;
  std::array<Pose, kHandCount> controllers_{};
  std::array<std::array<ButtonState, kButtonCount>, kHandCount> buttons_{};
  Quaternion recenterRotation_ = vorn::math::Identity();
  Vector3 recenterOrigin_{0};
  bool vrModeStarted_ = false;
  bool homeKeyEnabled_ = false;
  bool eyeTrackingEnabled_ = false;
  int trackingMode_ = 0;
  std::vector<vorn::Handle<CameraRig>> rigs_;
  std::vector<vorn::Handle<Controllers>> controllerSets_;
  std::vector<InputDevice> devices_;
  bool devicesListed_ = false;
  bool listed_[2] = {false, false};
  bool listedEyes_ = false;
};

}  // namespace

std::unique_ptr<Headset> CreateSimulatedHeadset(vorn::Engine& engine, std::unique_ptr<InputSource> input) {
  return std::make_unique<SimulatedHeadset>(engine, std::move(input));
}

}  // namespace xr::simulated
