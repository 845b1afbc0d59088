// The telemetry of whole training runs of the vantrel program, read back with its decoder: a
// run with a movie whose halves swap brightness every second and a script that turns the head
// and looks at the breathing ball; and an hour at 72 frames a second. Both run at the fixed
// rate, so the script's time and the telemetry's keep to each other however slow the machine is.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "../support/temp_dir.hpp"
#include "../support/vantrel_program.hpp"
#include "desktop/telemetry_file.hpp"
#include "telemetry/telemetry_record.hpp"

namespace vantrel {
namespace {

namespace json = boost::json;

std::vector<json::object> JsonLines(const std::string& text) {
  std::vector<json::object> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) rows.push_back(json::parse(line).as_object());
  return rows;
}

double Number(const json::object& row, std::string_view key) { return row.at(key).to_number<double>(); }
double Seconds(const json::object& record) { return Number(record, "time_us") / 1e6; }

// The head's heading in degrees: the yaw of its rotated forward axis.
double Yaw(const json::object& r) {
  const double x = Number(r, "head_qx"), y = Number(r, "head_qy"), z = Number(r, "head_qz"), w = Number(r, "head_qw");
  return std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y)) * 180 / std::numbers::pi;
}

std::vector<int> Grid(const json::object& packet) {
  std::vector<int> grid;
  if (!packet.at("luma8x8").is_string()) return grid;
  std::istringstream in(std::string(packet.at("luma8x8").as_string()));
  for (int v; in >> v;) grid.push_back(v);
  return grid;
}

// Head: ahead, turned 40 degrees left from 1 s, 30 degrees right from 3.5 s. Eyes: to the right
// of everything, at the breathing ball (head-locked, 2.85 m ahead, 0.18 m left) from 2.8 s,
// up and to the right from 4.8 s; a blink at 4 s.
constexpr const char* kScript = R"({
  "description": "Turns the head left and right; the eyes look aside, at the breathing ball, then up and aside.",
  "unit": "seconds",
  "head": [
    {"at": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]},
    {"at": 1, "rotation": [0, -40, 0]},
    {"at": 2.5, "rotation": [0, -40, 0]},
    {"at": 3.5, "rotation": [0, 30, 0]}
  ],
  "eyeTracking": true,
  "gaze": [
    {"at": 0, "direction": [0.4, 0, 1], "point": [0, 0, 0.02]},
    {"at": 2.8, "direction": [-0.18, -0.02, 2.85], "step": true},
    {"at": 4.8, "direction": [0.4, 0.2, 1], "step": true}
  ],
  "pupils": [{"at": 0, "left": 3.2, "right": 3.1}],
  "openness": [
    {"at": 0, "left": 1, "right": 1},
    {"at": 4.0, "left": 0, "right": 0, "step": true},
    {"at": 4.1, "left": 1, "right": 1, "step": true}
  ],
  "proximity": [{"at": 0, "status": 0}],
  "tracking": [{"at": 0, "state": 1, "quality": 3}]
})";

struct Window {
  double from, to;
  bool Holds(double t) const { return t >= from && t <= to; }
};

TEST(TrainingRunTelemetry, FollowsTheScriptTheBreathingBallAndTheMovie) {
  TempDir dir;
  // The top half is white and the bottom black for 0.7 s, then the other way round, and so on;
  // 0.7 s, so that packets about a second apart meet the movie at different points of it.
  const auto movie = dir / "halves.mp4";
  const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                           "\"color=c=black:s=512x256:r=30:d=10,format=yuv420p,"
                           "geq=lum='if(eq(lt(Y,H/2),lt(mod(T,1.4),0.7)),235,16)':cb=128:cr=128\" "
                           "-c:v libx264 -preset ultrafast -g 30 " + movie.string();
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  std::ofstream(dir / "script.json") << kScript;

  const auto data = dir / "data";
  const auto run = testing::RunVantrel("run training --seconds 7 --no-progress --input " +
                                       (dir / "script.json").string() + " --data-dir " + data.string() +
                                       " --pref pico_movie.path=file://" + movie.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string stream = (data / "telemetry" / "stream-1.vtlm").string();
  const auto records = JsonLines(testing::RunVantrel("telemetry decode --format jsonl " + stream, "", false).output);
  const auto packets = JsonLines(testing::RunVantrel("telemetry decode --packets --format jsonl " + stream, "", false).output);
  ASSERT_GT(records.size(), 300u);
  ASSERT_GT(packets.size(), 5u);

  const Window turnedLeft{1.2, 2.4}, turnedRight{3.7, 6.8};
  const Window aside{0.3, 2.7}, atTheBall{3.0, 4.7}, upAside{5.0, 6.8};
  int checked[5] = {};
  bool blinked = false;
  for (const auto& r : records) {
    const double t = Seconds(r);
    SCOPED_TRACE(t);
    ASSERT_EQ(r.at("flag_head_pose"), true);
    ASSERT_EQ(r.at("aoi_evaluated"), true);
    if (turnedLeft.Holds(t)) {
      EXPECT_NEAR(Yaw(r), -40, 0.5);
      ++checked[0];
    }
    if (turnedRight.Holds(t)) {
      EXPECT_NEAR(Yaw(r), 30, 0.5);
      ++checked[1];
    }
    const double azimuth = Number(r, "combined_azimuth_deg");
    if (aside.Holds(t)) {
      EXPECT_NEAR(azimuth, std::atan2(0.4, 1) * 180 / std::numbers::pi, 0.01);
      EXPECT_EQ(r.at("aoi_breathing_ball"), false);
      ++checked[2];
    }
    if (atTheBall.Holds(t)) {
      EXPECT_NEAR(azimuth, std::atan2(-0.18, 2.85) * 180 / std::numbers::pi, 0.01);
      EXPECT_EQ(r.at("aoi_breathing_ball"), true);
      ++checked[3];
    }
    if (upAside.Holds(t)) {
      EXPECT_GT(Number(r, "combined_elevation_deg"), 10);
      EXPECT_EQ(r.at("aoi_breathing_ball"), false);
      ++checked[4];
    }
    blinked |= r.at("left_openness").is_number() && Number(r, "left_openness") == 0;
  }
  for (int n : checked) EXPECT_GT(n, 30);
  EXPECT_TRUE(blinked);

  // Each grid was requested right after the packet before, whose context says where the movie
  // was then; the video range of the movie (16 to 235) is full range in the picture.
  int grids = 0;
  for (size_t i = 1; i < packets.size(); ++i) {
    const auto& before = packets[i - 1];
    const auto grid = Grid(packets[i]);
    if (packets[i].at("luminanceValid") != true || before.at("mainPlaying") != true) continue;
    const double movieTime = Number(before, "mainTime");
    const double sinceSwap = std::fmod(movieTime, 0.7);
    if (sinceSwap < 0.05 || sinceSwap > 0.65) continue;  // too near a swap to say which picture it was
    SCOPED_TRACE(movieTime);
    ASSERT_EQ(grid.size(), 64u);
    const bool topBright = std::fmod(movieTime, 1.4) < 0.7;
    for (int cell = 0; cell < 64; ++cell) {
      const bool top = cell < 32;  // rows 0 to 3, the top of the picture
      EXPECT_NEAR(grid[static_cast<size_t>(cell)], top == topBright ? 255 : 0, 3) << "cell " << cell;
    }
    ++grids;
  }
  EXPECT_GE(grids, 3);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers hold freed memory back (to catch late uses) and keep histories, so there a
// longer run takes more memory whatever the program does.
constexpr bool kPeakMemoryTellsGrowth = false;
#else
constexpr bool kPeakMemoryTellsGrowth = true;
#endif

// Runs the vantrel program with its output discarded; the run's peak memory in kilobytes.
long PeakKilobytes(const std::vector<std::string>& arguments) {
  const std::string program = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

// One hour of a training session at 72 frames a second, run as fast as the machine goes, with
// a small looping movie: every tick up to the last record is a record or a skipped tick, no
// packet spans a second, every packet after the first carries a grid, and the run takes no more
// memory than a ten-minute one (outside the sanitizers). A fixed-rate run waits for the
// decoder, so the movie has four pictures a second: enough for a new one in every grid, and an
// hour of them decodes quickly.
TEST(TrainingRunTelemetry, AnHourAtSeventyTwoFramesASecond) {
  TempDir dir;
  const auto movie = dir / "small.mp4";
  const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=64x32:r=4:d=10,format=yuv420p "
                           "-c:v libx264 -preset ultrafast -g 30 " + movie.string();
  ASSERT_EQ(std::system(make.c_str()), 0) << make;
  auto runFor = [&](int seconds, const std::string& name) {
    return PeakKilobytes({"run", "training", "--rate", "72", "--no-progress", "--input", "look_around", "--seconds",
                          std::to_string(seconds), "--data-dir", (dir / name).string(), "--pref",
                          "pico_movie.path=file://" + movie.string()});
  };
  const long hourKb = runFor(3600, "hour");
  ASSERT_GT(hourKb, 0);
  if (kPeakMemoryTellsGrowth) {
    // The same run's peak varies by up to about 2.5 MB from run to run (more under load), so the
    // larger of two ten-minute runs is the baseline; 3 MB more still shows a leak of 15 bytes a
    // record over the hour's extra 180000 records.
    const long firstKb = runFor(600, "short");
    const long secondKb = runFor(600, "short-again");
    ASSERT_GT(firstKb, 0);
    ASSERT_GT(secondKb, 0);
    const long tenMinutesKb = std::max(firstKb, secondKb);
    EXPECT_LT(hourKb, tenMinutesKb + 3072) << "kilobytes: " << firstKb << " and " << secondKb << " for ten minutes, "
                                           << hourKb << " for the hour";
  }

  const std::string stream = (dir / "hour" / "telemetry" / "stream-1.vtlm").string();
  const auto summary =
      json::parse(testing::RunVantrel("telemetry decode --summary --format jsonl " + stream, "", false).output).as_object();
  EXPECT_EQ(summary.at("fileProblems"), 0);
  EXPECT_NEAR(summary.at("recordsPerSecond").to_number<double>(), 60, 0.01);

  const auto contents = desktop::ReadTelemetryFile(stream);
  ASSERT_TRUE(contents.problems.empty());
  ASSERT_GE(contents.packets.size(), 3600u);
  std::int64_t records = 0, lastRecordUs = 0;
  for (size_t i = 0; i < contents.packets.size(); ++i) {
    const auto& p = contents.packets[i];
    ASSERT_LE(p.recordCount, 60);
    // The first packet's grid would have been asked for before it: there is none.
    ASSERT_EQ(p.contextJson.find(R"("luminanceValid":true)") != std::string::npos, i > 0)
        << "packet " << i << " at byte " << p.fileOffset;
    if (p.recordCount == 0) continue;
    records += p.recordCount;
    const auto last = std::span(p.records).last<PicoHeadsetTelemetry::RecordBytes>();
    lastRecordUs = DecodeTelemetryRecord(last, p.firstRecordUs).timeUs;
    ASSERT_LT(lastRecordUs - p.firstRecordUs, 1'000'000) << "packet at byte " << p.fileOffset;
  }
  EXPECT_EQ(summary.at("records").as_int64(), records);
  // A record is taken less than a frame (1/72 s) after its tick: half a frame back from its
  // time, rounded to the grid, is the tick.
  const auto ticks = std::lround(lastRecordUs / 1e6 * 60 - 60.0 / 144) + 1;
  const auto skipped = summary.at("skippedTicks").as_int64();
  EXPECT_EQ(ticks - skipped, records);
  EXPECT_EQ(skipped, 0) << "a fixed-rate run has no late frames";
}

}  // namespace
}  // namespace vantrel
