#include "interaction/pico_vr_layout.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "host_fixture.hpp"

namespace vantrel::pico {
namespace {

using testing::HostedEngine;
using vorn::Vector3;

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PicoVrLayout, SavedOffsetIsAPreferenceFileTheNextRunReadsBack) {
  TempDir dir;
  {
    HostedEngine run(dir.path());
    PicoVrLayout::Save(run.engine, "DraggableHeartGraph", Vector3(0.25f, -1.5f, 2));
    EXPECT_EQ(run.Stored("DraggableHeartGraph"), "1|0.25|-1.5|2");
    EXPECT_TRUE(run.log.lines().empty());
    // Written through at once, in Android's own format, so the host application reads it too.
    EXPECT_NE(FileText(run.LayoutFile()).find("<string name=\"DraggableHeartGraph\">1|0.25|-1.5|2</string>"),
              std::string::npos);
  }
  HostedEngine next(dir.path());
  Vector3 offset;
  ASSERT_TRUE(PicoVrLayout::TryLoad(next.engine, "DraggableHeartGraph", offset));
  EXPECT_EQ(offset, Vector3(0.25f, -1.5f, 2));
  EXPECT_FALSE(PicoVrLayout::TryLoad(next.engine, "HR", offset));
  EXPECT_EQ(offset, Vector3(0));
}

TEST(PicoVrLayout, InvalidOffsetsAreNeverWritten) {
  TempDir dir;
  HostedEngine run(dir.path());
  PicoVrLayout::Save(run.engine, "HR", Vector3(1, 2, 3));
  for (const Vector3& invalid : {Vector3(30.01f, 0, 0), Vector3(std::nanf(""), 0, 0), Vector3(0, INFINITY, 0)}) {
    PicoVrLayout::Save(run.engine, "HR", invalid);
    EXPECT_EQ(run.Stored("HR"), "1|1|2|3");
  }
  EXPECT_TRUE(run.log.lines().empty());
}

TEST(PicoVrLayout, StoredTextsThatAreNotLayoutsLeaveThePanelHome) {
  TempDir dir;
  HostedEngine run(dir.path());
  run.HostWrites("MovieExit", "1|30.01|0|0");
  run.HostWrites("MovieStatus", "1| 0.5 |0|0");
  Vector3 offset(9);
  EXPECT_FALSE(PicoVrLayout::TryLoad(run.engine, "MovieExit", offset));
  EXPECT_EQ(offset, Vector3(0));
  EXPECT_TRUE(PicoVrLayout::TryLoad(run.engine, "MovieStatus", offset));
  EXPECT_EQ(offset, Vector3(0.5f, 0, 0));
}

TEST(PicoVrLayout, RevisionIsTheHostsEntry) {
  TempDir dir;
  HostedEngine run(dir.path());
  EXPECT_EQ(PicoVrLayout::Revision(run.engine), "");
  run.HostWrites("_revision", "2026-12-01 reset");
  EXPECT_EQ(PicoVrLayout::Revision(run.engine), "2026-12-01 reset");
}

TEST(PicoVrLayout, WithoutAHostReadsAreEmptyAndSavesDroppedWithWarnings) {
  TempDir dir;
  HostedEngine run(dir.path(), /*withHost=*/false);
  EXPECT_EQ(PicoVrLayout::Revision(run.engine), "");
  Vector3 offset(1);
  EXPECT_FALSE(PicoVrLayout::TryLoad(run.engine, "HR", offset));
  EXPECT_EQ(offset, Vector3(0));
  PicoVrLayout::Save(run.engine, "HR", Vector3(1, 0, 0));
  PicoVrLayout::Save(run.engine, "HR", Vector3(31, 0, 0));  // invalid: not even tried
  EXPECT_EQ(run.log.Messages(vorn::LogLevel::Warning),
            (std::vector<std::string>{"[PicoVrLayout] Layout read unavailable", "[PicoVrLayout] Layout read unavailable",
                                      "[PicoVrLayout] Layout save unavailable"}));
}

TEST(PicoVrLayout, ACommitThatFailsIsReportedAndNotRetried) {
  TempDir dir;
  HostedEngine run(dir.path());
  // Something in the way of the file: the host cannot write it.
  std::filesystem::create_directories(run.LayoutFile() / "blocked");
  run.log.Clear();
  PicoVrLayout::Save(run.engine, "HR", Vector3(1, 0, 0));
  const auto warnings = run.log.Messages(vorn::LogLevel::Warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "[PicoVrLayout] Layout save failed"), 1);
}

}  // namespace
}  // namespace vantrel::pico
