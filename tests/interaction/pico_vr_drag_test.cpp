// Dragging panels with the simulated controllers, frame by frame, storing into a real
// preference file of the desktop host.
#include <gtest/gtest.h>

#include <vector>

#include "../support/temp_dir.hpp"
#include "drag_session.hpp"

namespace vantrel::pico {
namespace {

using testing::DragSession;
using testing::ExpectNear;
using vorn::Node;
using vorn::Vector3;

// Destroys a node in its own Update, before the drag controller's work of that frame.
class Destroyer final : public vorn::Component {
 public:
  vorn::Handle<Node> victim;

 protected:
  void Update() override {
    if (victim) engine().DestroyImmediate(*victim);
  }
};

class PicoVrDragTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(PicoVrDragTest, ATriggerHeldWhenTheControllerComesUpGrabsNothingUntilPressedAgain) {
  DragSession s(dir.path());
  Node& panel = s.Panel("HR", {0, 1.5f, 2});
  s.drag->Register(&panel);
  s.input.connected[0] = false;
  s.Aim(0, {0, 1.5f, 0.5f}, {0, 1.5f, 2});
  s.Trigger(0, true);
  s.Frame(3);
  EXPECT_FALSE(s.RayShown(0));

  s.input.connected[0] = true;
  s.Frame();
  EXPECT_TRUE(s.RayShown(0));
  EXPECT_EQ(s.RayColor(0), PicoVrDrag::kTargetColor);
  s.Aim(0, {0.3f, 1.5f, 0.5f}, {0.3f, 1.5f, 2});
  s.Frame(3);
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_EQ(panel.position(), Vector3(0, 1.5f, 2));

  s.Trigger(0, false);
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  EXPECT_TRUE(s.drag->IsDragging());
  EXPECT_EQ(s.RayColor(0), PicoVrDrag::kDraggingColor);
  s.Aim(0, {0.5f, 1.5f, 0.5f}, {0.5f, 1.5f, 2});
  s.Frame();
  ExpectNear(panel.position(), {0.2f, 1.5f, 2});
}

TEST_F(PicoVrDragTest, WhileOneHandDragsTheOtherPointsButCannotGrab) {
  DragSession s(dir.path());
  Node& left = s.Panel("HR", {-0.6f, 1.5f, 2});
  Node& right = s.Panel("SessionRemaining", {0.6f, 1.5f, 2});
  s.drag->Register(&left);
  s.drag->Register(&right);
  s.Aim(0, {-0.6f, 1.5f, 0.5f}, {-0.6f, 1.5f, 2});
  s.Aim(1, {0.6f, 1.5f, 0.5f}, {0.6f, 1.5f, 2});
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  s.Trigger(1, true);
  s.Frame();
  EXPECT_EQ(s.RayColor(0), PicoVrDrag::kDraggingColor);
  EXPECT_EQ(s.RayColor(1), PicoVrDrag::kTargetColor);

  s.Aim(0, {-0.6f, 1.7f, 0.5f}, {-0.6f, 1.7f, 2});
  s.Aim(1, {0.6f, 1.2f, 0.5f}, {0.6f, 1.2f, 2});
  s.Frame();
  ExpectNear(left.position(), {-0.6f, 1.7f, 2});
  EXPECT_EQ(right.position(), Vector3(0.6f, 1.5f, 2));

  // The left drag ends; the right trigger, held all along, still needs a fresh press.
  s.Trigger(0, false);
  s.Aim(1, {0.6f, 1.5f, 0.5f}, {0.6f, 1.5f, 2});
  s.Frame(2);
  EXPECT_FALSE(s.drag->IsDragging());
  s.Trigger(1, false);
  s.Frame();
  s.Trigger(1, true);
  s.Frame();
  EXPECT_EQ(s.RayColor(1), PicoVrDrag::kDraggingColor);
  EXPECT_EQ(s.RayColor(0), PicoVrDrag::kTargetColor);
}

// The first hand's drag moves the panel before the second hand looks: the second sees it where
// it is now, in the same frame.
TEST_F(PicoVrDragTest, APanelDraggedIntoTheOtherRayIsUnderItInTheSameFrame) {
  DragSession s(dir.path());
  Node& panel = s.Panel("HR", {-0.6f, 1.5f, 2});
  s.drag->Register(&panel);
  s.Aim(0, {-0.6f, 1.5f, 0.5f}, {-0.6f, 1.5f, 2});
  s.Aim(1, {0.6f, 1.2f, 0.5f}, {0.6f, 1.4f, 2});
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  ASSERT_TRUE(s.drag->IsDragging());
  EXPECT_EQ(s.RayColor(1), PicoVrDrag::kIdleColor);

  s.Aim(0, {0.6f, 1.5f, 0.5f}, {0.6f, 1.5f, 2});
  s.Frame();
  ExpectNear(panel.position(), {0.6f, 1.5f, 2});
  EXPECT_EQ(s.RayColor(1), PicoVrDrag::kTargetColor);
}

TEST_F(PicoVrDragTest, ANearPanelIsHeldAQuarterMetreAlongTheRayAndKeepsItsGrabOffset) {
  DragSession s(dir.path());
  Node& panel = s.Panel("MovieExit", {0.15f, 1.5f, 0.6f});
  s.drag->Register(&panel);
  // 0.1 m ahead, pointing 0.15 m left of the panel's centre.
  s.Aim(0, {0, 1.5f, 0.5f}, {0, 1.5f, 2});
  s.Frame();
  ExpectNear(s.Tip(0).position(), {0, 1.5f, 0.6f});
  s.Trigger(0, true);
  s.Frame();
  ASSERT_TRUE(s.drag->IsDragging());
  s.Frame();
  ExpectNear(panel.position(), {0.15f, 1.5f, 0.6f});  // the grab itself moves nothing
  ExpectNear(s.Tip(0).position(), {0, 1.5f, 0.75f});
  EXPECT_NEAR(s.Tip(0).localScale().x, 0.006f, 1e-7f);  // at its smallest this near

  // Turned, the ray carries the panel at the held distance, the grab offset fixed in the room.
  s.Aim(0, {0, 1.5f, 0.5f}, {1, 1.5f, 0.5f});
  s.Frame();
  ExpectNear(panel.position(), {0.4f, 1.5f, 0.35f});
}

TEST_F(PicoVrDragTest, NothingBeyondFifteenMetresIsPicked) {
  DragSession s(dir.path());
  Node& far = s.Panel("MovieStatus", {0, 1.5f, 20});
  s.drag->Register(&far);
  s.Aim(0, {0, 1.5f, 0.5f}, {0, 1.5f, 2});
  s.Frame();
  s.Trigger(0, true);
  s.Frame(2);
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_EQ(s.RayColor(0), PicoVrDrag::kIdleColor);
  // The idle ray runs its full length, its tip at the largest size.
  ExpectNear(s.Ray(0).GetPosition(0), {0, 1.5f, 0.5f});
  ExpectNear(s.Ray(0).GetPosition(1), {0, 1.5f, 15.5f});
  ExpectNear(s.Tip(0).position(), {0, 1.5f, 15.5f});
  EXPECT_FLOAT_EQ(s.Tip(0).localScale().x, 0.035f);
}

TEST_F(PicoVrDragTest, ReleaseStoresTheLocalOffsetOfAParentedPanelOnce) {
  DragSession s(dir.path());
  Node& group = s.engine.scene().CreateNode("MovieLiveMetrics");
  group.SetPosition({0, 1.5f, 2});
  group.SetEulerAngles({0, 180, 0});
  group.SetLocalScale(Vector3(2));
  Node& panel = s.Panel("DraggableHeartGraph", {0.1f, 0, 0}, &group);
  s.drag->Register(&panel);
  const Vector3 start = panel.position();  // (-0.2, 1.5, 2)
  s.Aim(0, {start.x, start.y, 0.5f}, start);
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  s.Aim(0, {start.x + 0.4f, start.y + 0.2f, 0.5f}, start + Vector3(0.4f, 0.2f, 0));
  s.Frame();
  EXPECT_FALSE(s.StoredOffset("DraggableHeartGraph"));  // nothing while it is held
  s.Trigger(0, false);
  s.Frame();
  EXPECT_FALSE(s.drag->IsDragging());
  // World (0.4, 0.2, 0) is local (-0.2, 0.1, 0) in a group turned round and scaled twice.
  const auto stored = s.StoredOffset("DraggableHeartGraph");
  ASSERT_TRUE(stored);
  ExpectNear(*stored, {-0.2f, 0.1f, 0});

  // Pointing at it and clicking elsewhere later does not store it again.
  s.hosted.HostWrites("DraggableHeartGraph", "1|9|9|9");
  s.Aim(0, {start.x, start.y, 0.5f}, start);
  s.Frame(2);
  s.Trigger(0, true);
  s.Aim(0, {3, 1.5f, 0.5f}, {3, 1.5f, 2});
  s.Frame(2);
  s.Trigger(0, false);
  s.Frame(2);
  EXPECT_EQ(s.hosted.Stored("DraggableHeartGraph"), "1|9|9|9");
}

TEST_F(PicoVrDragTest, UnparentedPanelsComeBackOnThePersonsSameSideInASessionFacingElsewhere) {
  {
    DragSession first(dir.path());
    Node& status = first.Panel("MovieStatus", {0, 1.5f, 2});
    first.drag->Register(&status);
    first.Aim(0, {0, 1.5f, 0.5f}, {0, 1.5f, 2});
    first.Frame();
    first.Trigger(0, true);
    first.Frame();
    first.Aim(0, {1, 1.5f, 0.5f}, {1, 1.5f, 2});  // one metre to the right
    first.Frame();
    first.Trigger(0, false);
    first.Frame();
    ExpectNear(status.position(), {1, 1.5f, 2});
  }
  // Next session the person faces +x: their right is -z.
  DragSession second(dir.path(), 90);
  Node& status = second.Panel("MovieStatus", {2, 1.5f, 0});
  second.drag->Register(&status);
  ExpectNear(status.position(), {2, 1.5f, -1});
  ExpectNear(second.drag->Targets().back()->defaultWorld, {2, 1.5f, 0});
}

TEST_F(PicoVrDragTest, ARevisionChangeSendsEveryPanelHomeWithinHalfASecondAndDropsTheDragUnstored) {
  DragSession s(dir.path());
  s.hosted.HostWrites("HR", "1|0.5|0|0");
  Node& hr = s.Panel("HR", {-0.6f, 1.5f, 2});
  Node& exit = s.Panel("MovieExit", {0.6f, 1.5f, 2});
  s.drag->Register(&hr);
  s.drag->Register(&exit);
  ExpectNear(hr.position(), {-0.1f, 1.5f, 2});  // restored at registration
  s.Aim(0, {0.6f, 1.5f, 0.5f}, {0.6f, 1.5f, 2});
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  s.Aim(0, {0.6f, 1.8f, 0.5f}, {0.6f, 1.8f, 2});
  s.Frame();
  ExpectNear(exit.position(), {0.6f, 1.8f, 2});

  s.hosted.HostWrites("_revision", "2");
  int frames = 0;
  while (s.drag->IsDragging() && frames < 100) {
    s.Frame();
    ++frames;
  }
  EXPECT_LE(frames * testing::kFrameSeconds, 0.5 + testing::kFrameSeconds);
  EXPECT_EQ(hr.position(), Vector3(-0.6f, 1.5f, 2));
  EXPECT_EQ(exit.position(), Vector3(0.6f, 1.5f, 2));
  // Still held, the trigger moves nothing now, and its release stores nothing.
  s.Frame(3);
  EXPECT_EQ(exit.position(), Vector3(0.6f, 1.5f, 2));
  s.Trigger(0, false);
  s.Frame();
  EXPECT_FALSE(s.hosted.Stored("MovieExit"));
  EXPECT_EQ(s.hosted.Stored("HR"), "1|0.5|0|0");  // the host's file is the host's to clear

  // Under the new revision drags are stored again.
  s.Aim(0, {0.6f, 1.5f, 0.5f}, {0.6f, 1.5f, 2});
  s.Trigger(0, true);
  s.Frame();
  s.Aim(0, {0.6f, 1.2f, 0.5f}, {0.6f, 1.2f, 2});
  s.Frame();
  s.Trigger(0, false);
  s.Frame();
  const auto stored = s.StoredOffset("MovieExit");
  ASSERT_TRUE(stored);
  ExpectNear(*stored, {0, -0.3f, 0});
}

TEST_F(PicoVrDragTest, ADragEndingAfterTheHostChangedTheRevisionIsNotStored) {
  DragSession s(dir.path());
  Node& panel = s.Panel("HR", {0, 1.5f, 2});
  s.drag->Register(&panel);
  s.Aim(0, {0, 1.5f, 0.5f}, {0, 1.5f, 2});
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  s.Aim(0, {0.2f, 1.5f, 0.5f}, {0.2f, 1.5f, 2});
  s.Frame();
  s.hosted.HostWrites("_revision", "reset");
  s.engine.SetPaused(true);  // ends the drag at once, before any revision check
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_FALSE(s.hosted.Stored("HR"));
}

TEST_F(PicoVrDragTest, PauseLinkLossHiddenPanelsAndSuspensionEndTheDragStored) {
  DragSession s(dir.path());
  Node& panel = s.Panel("HR", {0, 1.5f, 2});
  s.drag->Register(&panel);
  auto drag = [&](float dx) {
    s.Aim(0, panel.position() - Vector3(0, 0, 1.5f), panel.position());
    s.Trigger(0, false);
    s.Frame();
    s.Trigger(0, true);
    s.Frame();
    ASSERT_TRUE(s.drag->IsDragging());
    const Vector3 to = panel.position() + Vector3(dx, 0, 0);
    s.Aim(0, to - Vector3(0, 0, 1.5f), to);
    s.Frame();
  };

  drag(0.1f);
  s.engine.SetPaused(true);
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_FALSE(s.RayShown(0));
  ExpectNear(*s.StoredOffset("HR"), {0.1f, 0, 0});
  s.Frame(3);
  EXPECT_FALSE(s.RayShown(0) || s.RayShown(1));
  s.engine.SetPaused(false);
  s.Frame();  // the trigger is still held: no press on the first frame back
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_TRUE(s.RayShown(0));

  drag(0.1f);
  s.input.controllerLink = false;
  s.Frame();
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_FALSE(s.RayShown(0) || s.RayShown(1));
  ExpectNear(*s.StoredOffset("HR"), {0.2f, 0, 0});
  s.input.controllerLink = true;

  drag(0.1f);
  s.input.connected[0] = false;  // only that hand goes
  s.Frame();
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_TRUE(s.RayShown(1));
  ExpectNear(*s.StoredOffset("HR"), {0.3f, 0, 0});
  s.input.connected[0] = true;

  drag(0.1f);
  panel.SetActive(false);  // hidden panels are let go
  s.Frame();
  EXPECT_FALSE(s.drag->IsDragging());
  ExpectNear(*s.StoredOffset("HR"), {0.4f, 0, 0});
  panel.SetActive(true);

  drag(0.1f);
  s.drag->SuspendForReview();
  EXPECT_FALSE(s.drag->IsDragging());
  ExpectNear(*s.StoredOffset("HR"), {0.5f, 0, 0});
  s.Trigger(0, false);
  s.Frame();
  s.Trigger(0, true);
  s.Frame(3);
  EXPECT_FALSE(s.drag->IsDragging());
  EXPECT_FALSE(s.RayShown(0) || s.RayShown(1));
  EXPECT_FALSE(s.controllers->model(0)->FindChild("dot")->activeSelf());  // hidden until destroy
}

TEST_F(PicoVrDragTest, PanelsWithTheirOwnCallbacksMoveAndStoreThemselvesAndAreDroppedWhenDestroyed) {
  DragSession s(dir.path());
  std::vector<Vector3> moves;
  std::vector<Vector3> restored;
  auto screen = [&](const Vector3& at) -> Node& {
    Node& node = s.Panel("ViewerFacingChromaVideo", at);
    s.drag->Register(
        &node, [&moves](const Vector3& p) { moves.push_back(p); }, [] { return Vector3(0, 0, 0.75f); },
        [&restored](const Vector3& offset) { restored.push_back(offset); });
    return node;
  };
  Node& first = screen({0, 1.5f, 2});
  Node& other = s.Panel("HR", {0, 1.5f, 3});
  s.drag->Register(&other);
  EXPECT_TRUE(restored.empty());  // nothing stored yet

  s.Aim(0, {0, 1.5f, 0.5f}, {0, 1.5f, 2});
  s.Frame();
  s.Trigger(0, true);
  s.Frame();
  s.Aim(0, {0, 1.6f, 0.5f}, {0, 1.6f, 2});
  s.Frame();
  ASSERT_EQ(moves.size(), 1u);
  ExpectNear(moves.back(), {0, 1.6f, 2});
  EXPECT_EQ(first.position(), Vector3(0, 1.5f, 2));  // the callback moves it, or nothing does
  s.Trigger(0, false);
  s.Frame();
  EXPECT_EQ(s.hosted.Stored("ViewerFacingChromaVideo"), "1|0|0|0.75");

  // The video is reloaded: the old screen goes while it is being dragged.
  s.Trigger(0, true);
  s.Frame();
  ASSERT_TRUE(s.drag->IsDragging());
  s.hosted.HostWrites("ViewerFacingChromaVideo", "1|0|0|0.5");
  s.drag->node().AddComponent<Destroyer>().victim = &first;
  s.Frame();
  EXPECT_FALSE(s.drag->IsDragging());
  ASSERT_EQ(s.drag->Targets().size(), 1u);  // dropped in the frame it went
  EXPECT_EQ(s.drag->Targets().front()->key, "HR");
  EXPECT_EQ(s.hosted.Stored("ViewerFacingChromaVideo"), "1|0|0|0.5");  // a vanished panel stores nothing

  screen({0, 1.5f, 2});
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored.front(), Vector3(0, 0, 0.5f));
}

TEST_F(PicoVrDragTest, TheSdksPointerVisualsAreHiddenWhileInUseAndGetTheirStateBackOnDestroy) {
  DragSession s(dir.path());
  Node& model0 = *s.controllers->model(0);
  Node& model1 = *s.controllers->model(1);
  model0.FindChild("ray_alpha")->SetActive(false);
  s.input.connected[1] = false;
  vorn::Handle<vorn::Material> rayMaterial = s.Ray(0).sharedMaterial();
  s.Frame(2);
  for (const char* name : {"dot", "ray_alpha", "ray_LengthAdaptive"}) {
    EXPECT_FALSE(model0.FindChild(name)->activeSelf()) << name;
    EXPECT_TRUE(model1.FindChild(name)->activeSelf()) << name;  // never usable, never touched
  }
  s.input.connected[1] = true;
  s.Frame();
  EXPECT_FALSE(model1.FindChild("dot")->activeSelf());
  s.input.connected[1] = false;
  s.Frame();
  EXPECT_FALSE(model1.FindChild("dot")->activeSelf());  // stays hidden once taken

  s.engine.Destroy(*s.drag);
  EXPECT_TRUE(model0.FindChild("dot")->activeSelf());
  EXPECT_FALSE(model0.FindChild("ray_alpha")->activeSelf());  // as it was before
  EXPECT_TRUE(model0.FindChild("ray_LengthAdaptive")->activeSelf());
  EXPECT_TRUE(model1.FindChild("dot")->activeSelf());
  EXPECT_FALSE(rayMaterial);
  EXPECT_EQ(s.engine.scene().Find("PicoDragRay0"), nullptr);
}

}  // namespace
}  // namespace vantrel::pico
