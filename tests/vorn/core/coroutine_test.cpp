#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "vorn/core/engine.hpp"

namespace vorn {
namespace {

class Waiter : public Component {
 public:
  std::vector<int> frames;  // frame counts at which the routine ran its steps

  Routine WaitRealtime(float seconds) {
    frames.push_back(engine().time().frameCount());
    co_await WaitForSecondsRealtime{seconds};
    frames.push_back(engine().time().frameCount());
  }
  Routine WaitScaled(float seconds) {
    co_await WaitForSeconds{seconds};
    frames.push_back(engine().time().frameCount());
  }
  // Destroys its own component, then carries on in a frame that no longer has it.
  Routine DestroySelfThen(bool fail) {
    engine().DestroyImmediate(*this);
    if (fail) throw std::runtime_error("after self-destroy");
    co_await NextFrame{};
  }
  Routine TwoFrames() {
    co_await NextFrame{};
    frames.push_back(engine().time().frameCount());
    co_await NextFrame{};
    frames.push_back(engine().time().frameCount());
  }
};

class CoroutineTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Engine engine{&clock};
  Scene& scene = engine.NewScene("t");
  Waiter& waiter = scene.CreateNode("w").AddComponent<Waiter>();

  void Frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) {
      engine.Step();
      clock.Advance(dt);
    }
  }
};

TEST_F(CoroutineTest, RealtimeWaitIgnoresTimeScale) {
  engine.time().SetTimeScale(0);
  Frames(1);  // frame 0 at t = 0; the clock now reads 0.1
  waiter.StartCoroutine(waiter.WaitRealtime(0.75f));  // due at 0.85
  EXPECT_EQ(waiter.frames, (std::vector<int>{0}));
  Frames(8);  // frames 1..8 at t = 0.1 .. 0.8
  EXPECT_EQ(waiter.frames, (std::vector<int>{0}));
  Frames(1);
  EXPECT_EQ(waiter.frames, (std::vector<int>{0, 9}));
}

TEST_F(CoroutineTest, ScaledWaitStopsWhileTimeIsFrozen) {
  engine.time().SetTimeScale(0);
  waiter.StartCoroutine(waiter.WaitScaled(0.2f));
  Frames(10);
  EXPECT_TRUE(waiter.frames.empty());
  engine.time().SetTimeScale(1);
  Frames(4);
  EXPECT_EQ(waiter.frames.size(), 1u);
}

TEST_F(CoroutineTest, NextFrameResumesOncePerFrame) {
  Frames(1);
  waiter.StartCoroutine(waiter.TwoFrames());
  Frames(3);
  EXPECT_EQ(waiter.frames, (std::vector<int>{1, 2}));
}

TEST_F(CoroutineTest, StoppedWithItsNodeAndComponent) {
  Frames(1);
  waiter.StartCoroutine(waiter.TwoFrames());
  waiter.node().SetActive(false);
  Frames(3);
  waiter.node().SetActive(true);
  Frames(3);
  EXPECT_TRUE(waiter.frames.empty());

  waiter.StartCoroutine(waiter.TwoFrames());
  engine.Destroy(waiter.node());  // immediate outside a frame: the routine must not run on a dead object
  Frames(3);
}

TEST_F(CoroutineTest, ARoutineThatDestroysItsOwnComponentIsDropped) {
  CapturingSink sink;
  engine.console().AddSink(&sink);
  Waiter& failing = scene.CreateNode("f").AddComponent<Waiter>();
  Frames(1);
  waiter.StartCoroutine(waiter.DestroySelfThen(false));
  failing.StartCoroutine(failing.DestroySelfThen(true));
  Frames(3);
  EXPECT_EQ(engine.componentCount(), 0u);
  EXPECT_EQ(engine.componentFailures(), 1);
  EXPECT_TRUE(sink.Contains("runtime_error in Waiter.coroutine: after self-destroy"));
  engine.console().RemoveSink(&sink);
}

}  // namespace
}  // namespace vorn
