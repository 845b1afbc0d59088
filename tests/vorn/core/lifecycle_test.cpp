#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorn/core/engine.hpp"

namespace vorn {
namespace {

// Records every notification it gets, as "name:phase".
class Recorder : public Component {
 public:
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  std::function<void(Recorder&)> onUpdate;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }

 private:
  void Note(const char* phase) { log_->push_back(node().name() + ":" + phase); }
  std::vector<std::string>* log_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // outlives the engine, which notifies on teardown
  ManualClock clock;
  Engine engine{&clock};
  Scene& scene = engine.NewScene("test");

  void Frame() {
    clock.Advance(1.0 / 75);
    engine.Step();
  }
};

TEST_F(LifecycleTest, OrderWithinAndAcrossFrames) {
  Node& a = scene.CreateNode("a");
  Node& b = scene.CreateNode("b");
  a.AddComponent<Recorder>(&log);
  b.AddComponent<Recorder>(&log);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
  log.clear();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                           "b:LateUpdate"}));
  log.clear();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(LifecycleTest, SceneLoadDefersAwakeUntilEveryFieldIsSet) {
  engine.BeginSceneLoad();
  Node& a = scene.CreateNode("a");
  a.AddComponent<Recorder>(&log);
  Node& hidden = scene.CreateNode("hidden");
  hidden.SetActive(false);
  hidden.AddComponent<Recorder>(&log);
  EXPECT_TRUE(log.empty());
  engine.EndSceneLoad();
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  log.clear();
  hidden.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"hidden:Awake", "hidden:OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringFrameStartsNextFrame) {
  Node& a = scene.CreateNode("a");
  Node& b = scene.CreateNode("b");
  auto& rec = a.AddComponent<Recorder>(&log);
  rec.onUpdate = [&](Recorder& self) {
    self.onUpdate = nullptr;
    b.AddComponent<Recorder>(&log);
  };
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "b:Awake", "b:OnEnable",
                                           "a:LateUpdate"}));
  log.clear();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(LifecycleTest, DisableAndDeactivateStopSteps) {
  Node& parent = scene.CreateNode("p");
  Node& child = scene.CreateNode("c", &parent);
  auto& pr = parent.AddComponent<Recorder>(&log);
  child.AddComponent<Recorder>(&log);
  Frame();
  log.clear();
  parent.SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable", "p:OnDisable"}));  // children first on leaving
  log.clear();
  Frame();
  EXPECT_TRUE(log.empty());
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"p:OnEnable", "c:OnEnable"}));  // parents first on entering
  log.clear();
  pr.SetEnabled(false);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"p:OnDisable", "c:Update", "c:LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndHandlesReadAbsent) {
  Node& a = scene.CreateNode("a");
  Node& child = scene.CreateNode("child", &a);
  auto& rec = child.AddComponent<Recorder>(&log);
  Handle<Node> aHandle(a);
  Handle<Recorder> recHandle(rec);
  Frame();
  log.clear();
  rec.onUpdate = [&](Recorder&) {
    engine.Destroy(a);
    EXPECT_TRUE(aHandle);  // still there until the end of the frame
  };
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"child:Update", "child:LateUpdate", "child:OnDisable", "child:OnDestroy"}));
  EXPECT_FALSE(aHandle);
  EXPECT_FALSE(recHandle);
  EXPECT_EQ(recHandle.get(), nullptr);
  EXPECT_EQ(scene.Find("a"), nullptr);
  EXPECT_EQ(engine.componentCount(), 0u);
  log.clear();
  Frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, PauseResumeAndQuitArriveBetweenFrames) {
  scene.CreateNode("a").AddComponent<Recorder>(&log);
  Frame();
  log.clear();
  engine.SetPaused(true);
  engine.SetPaused(false);
  engine.Quit(0);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Pause", "a:Resume", "a:Quit", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(LifecycleTest, AFailingHookIsLoggedAndTheFrameGoesOn) {
  CapturingSink sink;
  engine.console().AddSink(&sink);
  auto& a = scene.CreateNode("a").AddComponent<Recorder>(&log);
  scene.CreateNode("b").AddComponent<Recorder>(&log);
  a.onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  Frame();
  EXPECT_EQ(engine.componentFailures(), 1);
  EXPECT_TRUE(sink.Contains("runtime_error in Recorder.Update: boom"));
  EXPECT_NE(std::find(log.begin(), log.end(), "b:Update"), log.end());
  engine.console().RemoveSink(&sink);
}

}  // namespace
}  // namespace vorn
