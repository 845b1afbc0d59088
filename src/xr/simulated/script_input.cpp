// Plays an input script back into the simulated headset's input state.
#include "vorn/core/time.hpp"
#include "xr/simulated/input_script.hpp"

namespace xr::simulated {
namespace {

class ScriptInput final : public InputSource {
 public:
  explicit ScriptInput(InputScript script) : script_(std::move(script)), presses_(script_.presses.size()) {
    const bool hasEyeData = !script_.gazeDirection.empty() || !script_.gazePoint.empty() ||
                            !script_.pupilDilation[0].empty() || !script_.pupilDilation[1].empty() ||
                            !script_.openness[0].empty() || !script_.openness[1].empty();
    eyeTrackingSupported_ = script_.eyeTrackingSupported.value_or(hasEyeData);
  }

  void Sample(const vorn::Time& time, InputState& state) override {
    const double t = ScriptTime(script_.unit, time);
    state.head.position = script_.headPosition.SampleOr(t, state.head.position);
    state.head.rotation = script_.headRotation.SampleOr(t, state.head.rotation);
    for (int hand = 0; hand < kHandCount; ++hand) {
      Pose& pose = state.controllers[hand];
      pose.position = script_.controllerPosition[hand].SampleOr(t, pose.position);
      pose.rotation = script_.controllerRotation[hand].SampleOr(t, pose.rotation);
      state.connected[hand] = script_.connected[hand].SampleOr(t, state.connected[hand]);
    }
    state.controllerLink = script_.controllerLink.SampleOr(t, state.controllerLink);
    SamplePresses(t, state);

    state.eyeTrackingSupported = eyeTrackingSupported_;
    state.gazeDirection = script_.gazeDirection.Sample(t);
    state.gazePoint = script_.gazePoint.Sample(t);
    for (int eye = 0; eye < 2; ++eye) {
      state.pupilDilation[eye] = script_.pupilDilation[eye].Sample(t);
      state.openness[eye] = script_.openness[eye].Sample(t);
    }
    state.proximity = script_.proximity.SampleOr(t, state.proximity);
    state.trackingState = script_.trackingState.SampleOr(t, state.trackingState);
    state.sixDofQuality = script_.sixDofQuality.SampleOr(t, state.sixDofQuality);
  }

 private:
  struct PressProgress {
    bool started = false;
    bool released = false;
    int framesHeld = 0;
  };

  // A press goes down on the first frame at or after its time and stays down until its hold
  // has passed, for one frame at least, so a press is never lost between two frames.
  void SamplePresses(double t, InputState& state) {
    state.held = {};
    for (std::size_t i = 0; i < presses_.size(); ++i) {
      const KeyPress& press = script_.presses[i];
      PressProgress& progress = presses_[i];
      if (!progress.started) {
        if (t < press.at) break;  // presses are in time order
        progress.started = true;
      }
      if (progress.released) continue;
      if (progress.framesHeld >= 1 && t >= press.at + press.hold) {
        progress.released = true;
        continue;
      }
      ++progress.framesHeld;
      state.held[press.hand][static_cast<int>(press.button)] = true;
    }
  }

  InputScript script_;
  std::vector<PressProgress> presses_;
  bool eyeTrackingSupported_ = false;
};

}  // namespace

std::unique_ptr<InputSource> CreateScriptInput(InputScript script) {
  return std::make_unique<ScriptInput>(std::move(script));
}

}  // namespace xr::simulated
