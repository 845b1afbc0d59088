// The drag demo scene as the vantrel program runs it: a drag in one run, the panel found at its
// new place in the next, and back home after the host's revision change.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using Outcome = vantrel::testing::ProgramOutcome;

Outcome RunDemo(const TempDir& data, const std::string& arguments) {
  return vantrel::testing::RunVantrel("run drag_demo --no-progress --data-dir " + data.path().string() + " " + arguments);
}

bool Says(const Outcome& run, const std::string& line) { return run.output.find(line) != std::string::npos; }

TEST(DragDemo, APanelDraggedInOneRunIsFoundAtItsNewPlaceInTheNext) {
  TempDir data;
  const Outcome grab = RunDemo(data, "--input drag_grab --seconds 5");
  ASSERT_EQ(grab.exitCode, 0) << grab.output;
  EXPECT_TRUE(Says(grab, "MovieStatus starts at (0.350, 1.400, 2.000)")) << grab.output;
  EXPECT_TRUE(Says(grab, "MovieStatus ends at (0.850, 1.500, 2.000)")) << grab.output;
  EXPECT_TRUE(Says(grab, "DraggableHeartGraph ends at (-0.350, 1.200, 2.000)")) << grab.output;
  std::ifstream file(data / "shared_prefs" / "pico_vr_layout_v1.xml");
  const std::string xml{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(xml.find("<string name=\"MovieStatus\">1|0.5|"), std::string::npos) << xml;

  const Outcome next = RunDemo(data, "--frames 2");
  ASSERT_EQ(next.exitCode, 0) << next.output;
  EXPECT_TRUE(Says(next, "MovieStatus starts at (0.850, 1.500, 2.000)")) << next.output;
  EXPECT_TRUE(Says(next, "DraggableHeartGraph starts at (-0.350, 1.200, 2.000)")) << next.output;

  const Outcome reset = RunDemo(data, "--input drag_reset --seconds 2");
  ASSERT_EQ(reset.exitCode, 0) << reset.output;
  EXPECT_TRUE(Says(reset, "MovieStatus ends at (0.350, 1.400, 2.000)")) << reset.output;
  EXPECT_TRUE(Says(reset, "DraggableHeartGraph ends at (-0.350, 1.400, 2.000)")) << reset.output;
}

}  // namespace
