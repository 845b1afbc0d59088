#pragma once
// The headset: what the system asks of the vendor SDK (VR mode, controllers and their keys, eye
// tracking, tracking state, proximity) and of the engine's generic XR input (hand-held input
// devices, the centre-eye pose, recentring). The program registers one implementation in
// engine.services() as xr::Headset; components fetch it there. Poses are in tracking space,
// the local space of the camera rig's node (camera_rig.hpp).
//
// Input is sampled once at the start of every frame, so "went down this frame" and "clicked
// this frame" hold for the whole of one frame and for every component alike.
#include <span>
#include <string>

#include "vorn/core/math.hpp"

namespace xr {

class CameraRig;
class Controllers;

inline constexpr int kHandCount = 2;  // controller 0 and controller 1

// The vendor SDK's controller keys.
enum class Key { Home, App, Trigger };

// Pose status bits of eye-tracking data: which fields of one eye hold a value.
inline constexpr int kGazePointValid = 0x1;
inline constexpr int kGazeVectorValid = 0x2;
inline constexpr int kEyeOpennessValid = 0x4;
inline constexpr int kEyePupilDilationValid = 0x8;

// One eye-tracking read. Gaze points and vectors are in the head's local space.
struct EyeTrackingData {
  int leftEyePoseStatus = 0;
  int rightEyePoseStatus = 0;
  int combinedEyePoseStatus = 0;
  vorn::Vector3 leftEyeGazePoint{0};
  vorn::Vector3 rightEyeGazePoint{0};
  vorn::Vector3 combinedEyeGazePoint{0};
  vorn::Vector3 leftEyeGazeVector{0};
  vorn::Vector3 rightEyeGazeVector{0};
  vorn::Vector3 combinedEyeGazeVector{0};
  float leftEyeOpenness = 0;
  float rightEyeOpenness = 0;
  float leftEyePupilDilation = 0;  // millimetres
  float rightEyePupilDilation = 0;
};

// The combined gaze as a ray in tracking space.
struct GazeRay {
  vorn::Vector3 direction{0, 0, 1};
  bool isValid = false;
  vorn::Vector3 origin{0};
};

// Generic XR input devices, as the engine lists them.
enum InputDeviceCharacteristics : unsigned {
  kHeadMounted = 1u << 0,
  kController = 1u << 1,
  kHeldInHand = 1u << 2,
  kLeft = 1u << 3,
  kRight = 1u << 4,
  kEyeTracking = 1u << 5,
};

struct InputDevice {
  std::string name;
  unsigned characteristics = 0;
  bool hasButtons = false;  // whether the device has primary and secondary buttons at all
  bool primaryButton = false;
  bool secondaryButton = false;
};

class Headset {
 public:
  virtual ~Headset() = default;

  // --- Vendor SDK: VR mode and the HOME key.
  virtual void StartVRMode() = 0;
  virtual bool vrModeStarted() const = 0;
  virtual void EnableHomeKey(bool enabled) = 0;
  virtual bool homeKeyEnabled() const = 0;

  // --- Vendor SDK: controllers. `hand` is 0 or 1; other values read as not connected.
  // The controller service is connected.
  virtual bool ControllerLinked() const = 0;
  virtual bool ControllerConnected(int hand) const = 0;
  // Held now / went down this frame / released this frame after a short press.
  virtual bool GetKey(int hand, Key key) const = 0;
  virtual bool GetKeyDown(int hand, Key key) const = 0;
  virtual bool GetKeyUp(int hand, Key key) const = 0;
  virtual bool GetKeyClick(int hand, Key key) const = 0;

  // --- Vendor SDK: eye tracking, tracking state, sensors.
  virtual bool EyeTrackingSupported() const = 0;
  // Eye tracking delivers data only once switched on (by the eye manager, eye_manager.hpp).
  virtual void SetEyeTrackingEnabled(bool enabled) = 0;
  virtual bool eyeTrackingEnabled() const = 0;
  virtual void SetTrackingMode(int mode) = 0;
  virtual int TrackingMode() const = 0;
  // False when there is no data this frame (not supported, not switched on).
  virtual bool GetEyeTrackingData(EyeTrackingData& data) const = 0;
  virtual bool GetEyeTrackingGazeRay(GazeRay& ray) const = 0;
  virtual int TrackingState() const = 0;
  // 6-DoF sensor quality; both low bits set means the head pose is trustworthy.
  virtual int SixDofQualityStatus() const = 0;
  virtual int ProximityStatus() const = 0;

  // --- Generic XR input.
  virtual std::span<const InputDevice> InputDevices() const = 0;
  // The centre-eye pose in tracking space; false when the head is not tracked.
  virtual bool TryGetCenterEyePose(vorn::Vector3& position, vorn::Quaternion& rotation) const = 0;
  // Asks every running input subsystem to recenter; true when at least one did.
  virtual bool RecenterInputSubsystems() = 0;

  // --- Scene objects the headset moves with its tracking. The components attach themselves
  // while they are enabled (camera_rig.hpp, controllers.hpp).
  virtual void Attach(CameraRig& rig) = 0;
  virtual void Detach(CameraRig& rig) = 0;
  virtual void Attach(Controllers& controllers) = 0;
  virtual void Detach(Controllers& controllers) = 0;
};

}  // namespace xr
