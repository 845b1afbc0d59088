#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vorn/core/engine.hpp"

namespace vorn {
namespace {

// Records every notification it gets, as "name:phase".
class Recorder : public Component {
 public:
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  // Run after the phase is noted; they may edit the tree the engine is walking.
  std::function<void(Recorder&)> onAwake, onUpdate, onDisable, onDestroy;

 protected:
  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override {
    Note("OnDisable");
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    Note("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }

 private:
  void Note(const char* phase) { log_->push_back(node().name() + ":" + phase); }
  std::vector<std::string>* log_;
};

class LifecycleTest : public ::testing::Test {
 public:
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

TEST_F(LifecycleTest, AComponentDestroyedByAnEarlierAwakeDuringLoadIsSkipped) {
  engine.BeginSceneLoad();
  auto& a = scene.CreateNode("a").AddComponent<Recorder>(&log);
  Node& b = scene.CreateNode("b");
  b.AddComponent<Recorder>(&log);
  a.onAwake = [&](Recorder&) { engine.DestroyImmediate(b); };
  engine.EndSceneLoad();
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  EXPECT_EQ(engine.componentCount(), 1u);
}

// Lifecycle code that edits the tree while the engine walks it: a parent p with children
// c1, c2, c3, a recorder on each, and a spare root to move nodes to.
class TreeEditedMidWalk;
struct MidWalkCase {
  const char* name;
  std::function<void(TreeEditedMidWalk&)> edit;  // installs the hooks that edit the tree
  std::function<void(TreeEditedMidWalk&)> act;   // starts the walk
  std::vector<std::string> teardown;              // the OnEnable, OnDisable and OnDestroy lines
  std::vector<std::string> nextFrame;             // what still runs in the following frame
  size_t componentsLeft;
};

class TreeEditedMidWalk : public LifecycleTest, public ::testing::WithParamInterface<MidWalkCase> {
 public:
  Node& other = scene.CreateNode("other");  // first root: teardown takes roots last to first
  Node& p = scene.CreateNode("p");
  Node& c1 = scene.CreateNode("c1", &p);
  Node& c2 = scene.CreateNode("c2", &p);
  Node& c3 = scene.CreateNode("c3", &p);
  Recorder& rp = p.AddComponent<Recorder>(&log);
  Recorder& r1 = c1.AddComponent<Recorder>(&log);
  Recorder& r2 = c2.AddComponent<Recorder>(&log);
  Recorder& r3 = c3.AddComponent<Recorder>(&log);

  std::vector<std::string> Teardown() const {
    std::vector<std::string> out;
    for (const auto& line : log)
      if (line.ends_with(":OnEnable") || line.ends_with(":OnDisable") || line.ends_with(":OnDestroy"))
        out.push_back(line);
    return out;
  }
};

TEST_P(TreeEditedMidWalk, EveryComponentIsNotifiedOnceAndNothingDangles) {
  Frame();
  GetParam().edit(*this);
  log.clear();
  GetParam().act(*this);
  EXPECT_EQ(Teardown(), GetParam().teardown);
  log.clear();
  Frame();
  EXPECT_EQ(log, GetParam().nextFrame);
  EXPECT_EQ(engine.componentCount(), GetParam().componentsLeft);
}

using T = TreeEditedMidWalk;
const auto moveC2Away = [](T& t) { t.r1.onDisable = [&t](Recorder&) { t.c2.SetParent(&t.other); }; };
const auto destroyP = [](T& t) { t.engine.DestroyImmediate(t.p); };
const std::vector<std::string> c2Lives{"c2:Update", "c2:LateUpdate"};
const std::vector<std::string> pGoesWithoutC2{"c1:OnDisable", "c3:OnDisable", "p:OnDisable",
                                              "c1:OnDestroy", "c3:OnDestroy", "p:OnDestroy"};
const std::vector<std::string> pGoes{"c1:OnDisable", "c2:OnDisable", "c3:OnDisable", "p:OnDisable",
                                     "c1:OnDestroy", "c2:OnDestroy", "c3:OnDestroy", "p:OnDestroy"};

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, TreeEditedMidWalk,
    ::testing::Values(
        MidWalkCase{"SiblingMovedAwayDuringDestroyImmediate", moveC2Away, destroyP, pGoesWithoutC2, c2Lives, 1},
        MidWalkCase{"SiblingMovedAwayDuringDeferredDestroy", moveC2Away,
                    [](T& t) {
                      t.rp.onUpdate = [&t](Recorder&) { t.engine.Destroy(t.p); };
                      t.Frame();
                    },
                    pGoesWithoutC2, c2Lives, 1},
        MidWalkCase{"SiblingMovedAwayDuringQuit", moveC2Away, [](T& t) { t.engine.Quit(); },
                    [] {
                      auto lines = pGoesWithoutC2;
                      lines.insert(lines.end(), {"c2:OnDisable", "c2:OnDestroy"});
                      return lines;
                    }(),
                    {}, 0},
        MidWalkCase{"SiblingMovedAwayWhileTheParentIsDeactivated", moveC2Away,
                    [](T& t) { t.p.SetActive(false); }, {"c1:OnDisable", "c3:OnDisable", "p:OnDisable"}, c2Lives, 4},
        MidWalkCase{"DisabledSiblingRescuedByAnOnDestroy",
                    [](T& t) { t.r1.onDestroy = [&t](Recorder&) { t.c2.SetParent(&t.other); }; }, destroyP,
                    {"c1:OnDisable", "c2:OnDisable", "c3:OnDisable", "p:OnDisable", "c1:OnDestroy", "c3:OnDestroy",
                     "p:OnDestroy", "c2:OnEnable"},
                    c2Lives, 1},
        MidWalkCase{"SiblingDestroyedByAnOnDisable",
                    [](T& t) { t.r1.onDisable = [&t](Recorder&) { t.engine.DestroyImmediate(t.c2); }; }, destroyP,
                    {"c1:OnDisable", "c2:OnDisable", "c2:OnDestroy", "c3:OnDisable", "p:OnDisable", "c1:OnDestroy",
                     "c3:OnDestroy", "p:OnDestroy"},
                    {}, 0},
        MidWalkCase{"ParentDestroyedAgainByAnOnDisable",
                    [](T& t) { t.r1.onDisable = [&t](Recorder&) { t.engine.DestroyImmediate(t.p); }; }, destroyP,
                    pGoes, {}, 0},
        MidWalkCase{"ComponentAddedToADoneChildByTheLastOnDestroy",
                    [](T& t) { t.rp.onDestroy = [&t](Recorder&) { t.c1.AddComponent<Recorder>(&t.log); }; },
                    destroyP,
                    [] {
                      auto lines = pGoes;
                      lines.insert(lines.end(), {"c1:OnEnable", "c1:OnDisable", "c1:OnDestroy"});
                      return lines;
                    }(),
                    {}, 0},
        MidWalkCase{"ChildCreatedUnderTheDyingParentByAnOnDisable",
                    [](T& t) {
                      t.r3.onDisable = [&t](Recorder&) {
                        t.scene.CreateNode("late", &t.p).AddComponent<Recorder>(&t.log);
                      };
                    },
                    destroyP,
                    {"c1:OnDisable", "c2:OnDisable", "c3:OnDisable", "late:OnEnable", "p:OnDisable", "c1:OnDestroy",
                     "c2:OnDestroy", "c3:OnDestroy", "late:OnDisable", "late:OnDestroy", "p:OnDestroy"},
                    {}, 0},
        MidWalkCase{"ComponentWhoseOnDisableDestroysItsNode",
                    [](T& t) { t.r1.onDisable = [&t](Recorder&) { t.engine.DestroyImmediate(t.c1); }; },
                    [](T& t) { t.engine.DestroyImmediate(t.r1); }, {"c1:OnDisable", "c1:OnDestroy"},
                    {"p:Update", "c2:Update", "c3:Update", "p:LateUpdate", "c2:LateUpdate", "c3:LateUpdate"}, 3},
        MidWalkCase{"ComponentWhoseOnDestroyDestroysItsNode",
                    [](T& t) { t.r1.onDestroy = [&t](Recorder&) { t.engine.DestroyImmediate(t.c1); }; },
                    [](T& t) { t.engine.DestroyImmediate(t.r1); }, {"c1:OnDisable", "c1:OnDestroy"},
                    {"p:Update", "c2:Update", "c3:Update", "p:LateUpdate", "c2:LateUpdate", "c3:LateUpdate"}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorn
