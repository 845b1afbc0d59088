#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../support/temp_dir.hpp"
#include "../support/vantrel_program.hpp"
#include "recorder_fixture.hpp"
#include "android/clocks/device_clocks.hpp"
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
  const auto hostServices = desktop::ProvideHostServices(engine.services(), host);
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

// A session recorded by the recorder: a second with gaze and pupils, a second with gaze only,
// a pause, half a second with neither.
class DecodeSession : public telemetry_test::RecorderTest {
 protected:
  std::filesystem::path Record() {
    EyesOn();
    Build();
    Run(1);
    input.pupilDilation = {std::nullopt, std::nullopt};
    Run(1);
    engine.SetPaused(true);
    Run(5);
    Resume();
    input.gazeDirection.reset();
    Run(0.5);
    recorder->Finish();
    return host->telemetryFiles().at(0);
  }
};

TEST_F(DecodeSession, SummaryCountsPacketsRecordsAndTheSharesWithGazeAndPupil) {
  const ProgramRun run = Vantrel("telemetry decode --summary " + Record().string(), dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "packets             3 (1 end, 1 pause, 1 samples)\n"
            "records             150\n"
            "skipped ticks       0\n"
            "valid gaze          80.0 % of records\n"
            "valid pupil         40.0 % of records\n"
            // Each record is taken in the first frame after its tick, up to 14 ms late at 72 Hz,
            // which shows over the 2.5 s recorded; over longer sessions the rate reads 60.00.
            "records per second  59.87\n"
            "file problems       0\n");
}

TEST_F(DecodeSession, SummaryAsJsonAndWithACutFile) {
  const auto file = Record();
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);  // into the end packet
  const ProgramRun run = Vantrel("telemetry decode --summary --format jsonl " + file.string(), dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("truncated packet"), std::string::npos) << run.err;
  const boost::json::object summary = boost::json::parse(run.out).as_object();
  EXPECT_EQ(summary.at("packets"), 2);
  EXPECT_EQ(summary.at("records"), 120);
  EXPECT_EQ(summary.at("validPupilShare").to_number<double>(), 0.5);
  EXPECT_EQ(summary.at("fileProblems"), 1);
}

TEST_F(DecodeSession, RecordRowsCarryTheirPacketsContext) {
  const ProgramRun run = Vantrel("telemetry decode --format jsonl " + Record().string(), dir);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 150u);
  const boost::json::object first = boost::json::parse(lines.front()).as_object();
  const boost::json::object last = boost::json::parse(lines.back()).as_object();
  EXPECT_EQ(first.at("packet_kind"), "samples");
  EXPECT_EQ(last.at("packet_kind"), "end");
  EXPECT_EQ(first.at("main_time").to_number<double>(), 0);
  EXPECT_EQ(last.at("left_pupil_mm"), nullptr);
  EXPECT_EQ(first.at("left_pupil_mm").to_number<double>(), 3.0);
}

}  // namespace
}  // namespace vantrel
