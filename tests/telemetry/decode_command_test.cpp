#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../desktop/temp_dir.hpp"
#include "../support/vantrel_program.hpp"
#include "android/device_clock.hpp"
#include "desktop/host/desktop_host.hpp"
#include "host/host_activity.hpp"
#include "telemetry/base64.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_record.hpp"
#include "vorn/core/engine.hpp"

namespace vantrel {
namespace {

constexpr int kRecordBytes = PicoHeadsetTelemetry::RecordBytes;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

ProgramRun Vantrel(const std::string& arguments, const TempDir& dir) {
  const std::string errPath = (dir / "stderr.txt").string();
  const auto outcome = vantrel::testing::RunVantrel(arguments + " 2>" + errPath, "", false);
  ProgramRun run;
  run.status = outcome.exitCode;
  run.out = outcome.output;
  std::ifstream err(errPath);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Three packets handed to the desktop host as the recorder hands them over: 60 records, 7
// records, and an empty "end". Returns the stream's file.
std::filesystem::path WriteStream(const TempDir& dir) {
  vorn::ManualClock clock;
  vorn::Engine engine{&clock};
  const auto deviceClock = android::CreateEngineDeviceClock(clock, 1'797'543'817'000, 50'000);
  const desktop::DataDirectory directory(dir / "data");
  desktop::DesktopHost host(engine, directory, *deviceClock, {});
  host.ProvideServices();
  const host::ActivityRef activity = host::FetchActivity(engine);
  const std::int64_t stream = activity->openPicoTelemetry();
  std::int64_t first = 1'000'000;
  for (int count : {60, 7, 0}) {
    std::vector<std::uint8_t> records(static_cast<size_t>(count) * kRecordBytes);
    std::vector<std::uint8_t> aoi(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      TelemetrySample s;
      s.firstRecordUs = first;
      s.timeUs = first + i * 16'667;
      s.head = TelemetryPose{{0, 1.6f, 0}, vorn::math::Euler(0, static_cast<float>(i), 0)};
      s.combinedGazeDirection = vorn::Vector3{0, 0, 1};
      EncodeTelemetryRecord(s, std::span(records).subspan(static_cast<size_t>(i) * kRecordBytes).first<kRecordBytes>());
      aoi[2 * i + 1] = static_cast<std::uint8_t>(i % 4);
    }
    PicoHeadsetTelemetry::Context context;
    context.kind = count ? "samples" : "end";
    context.aoiAndBreathing = Base64Encode(aoi);
    activity->submitPicoTelemetry(stream, records, count ? first : first + 123, count, context.ToJson());
    first += 1'000'000;
  }
  const auto files = host.telemetryFiles();
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? std::filesystem::path() : files[0];
}

TEST(TelemetryDecodeCommand, CsvHasAHeaderLineAndOneRowPerRecord) {
  TempDir dir;
  const ProgramRun run = Vantrel("telemetry decode " + WriteStream(dir).string(), dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1u + 67u);
  EXPECT_EQ(lines[0].rfind("packet,record,time_us,", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("1,0,1000000,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[61].rfind("2,0,2000000,", 0), 0u) << lines[61];
  EXPECT_EQ(lines[67].rfind("2,6,2100000,", 0), 0u) << lines[67];  // 6 x 16667 us rounds to 100000
}

TEST(TelemetryDecodeCommand, PacketRowsAsJsonLinesToAFile) {
  TempDir dir;
  const ProgramRun run = Vantrel(
      "telemetry decode --packets --format jsonl -o " + (dir / "packets.jsonl").string() + " " + WriteStream(dir).string(),
      dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::ifstream in(dir / "packets.jsonl");
  const auto lines = Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(R"("packet":3,"first_record_time_us":3000123,"record_count":0,"kind":"end")"),
            std::string::npos)
      << lines[2];
}

TEST(TelemetryDecodeCommand, TruncatedFileIsReportedAndTheRestDecoded) {
  TempDir dir;
  const auto path = WriteStream(dir);
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);  // cut into the "end" packet
  const ProgramRun run = Vantrel("telemetry decode " + path.string(), dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("truncated packet"), std::string::npos) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u + 67u);
}

TEST(TelemetryDecodeCommand, NotATelemetryFileFails) {
  TempDir dir;
  std::ofstream(dir / "notes.txt") << "hello";
  const ProgramRun run = Vantrel("telemetry decode " + (dir / "notes.txt").string(), dir);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("telemetry decode:"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace vantrel
