#pragma once
// A view into the scene. Before drawing it clears to the scene's sky (Scene::skybox) or to its
// background colour.
#include "vorn/core/component.hpp"
#include "vorn/core/math.hpp"

namespace vorn {

class Scene;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera final : public Component {
 public:
  // The first enabled camera on an active node tagged "MainCamera", in scene order; or null.
  static Camera* main(const Scene& scene);

  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  const Color& backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const Color& color) { backgroundColor_ = color; }
  // Vertical, in degrees.
  float fieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float nearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float distance) { nearClipPlane_ = distance; }
  float farClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float distance) { farClipPlane_ = distance; }
  // Renders one picture per eye.
  bool stereoEnabled() const { return stereoEnabled_; }
  void SetStereoEnabled(bool stereo) { stereoEnabled_ = stereo; }
  // Cameras with a higher depth draw later (on top).
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }

 private:
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color backgroundColor_{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  float fieldOfView_ = 60;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000;
  float depth_ = 0;
  bool stereoEnabled_ = false;
};

}  // namespace vorn
