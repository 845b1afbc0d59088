// Recordings of relay traffic and their replay.
#include <fstream>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "relay/simulator/replay_file.hpp"

namespace vantrel::relay::simulator {
namespace {

TEST(RecordingTest, EveryTextSurvivesTheRoundTrip) {
  TempDir dir;
  // The texts hold what could upset a file of one record per line: quotes, a backslash, a tab,
  // bytes beyond ASCII and a CR LF that would split the record if written raw.
  const std::vector<RecordedMessage> written = {
      {1700000000000, R"({"srl":"A","values":[{"bv":"1"}]})"},
      {1700000000016, "{\"values\":[{\"bv\":\"2\"}]\r\n\"cut"},  // malformed, with a line break
      {1700000000500, "tab\there \xC3\xA9 \\ \"quoted\""},
  };
  {
    // The inner block destroys the writer before the file is read, so the result does not hang on
    // what an open writer has flushed.
    RecordingWriter writer(dir / "traffic.jsonl");
    for (const auto& m : written) writer.Write(m.sentAtEpochMs, m.message);
  }
  std::vector<std::string> problems;
  const auto read = ReadRecording(dir / "traffic.jsonl", problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].sentAtEpochMs, written[i].sentAtEpochMs);
    EXPECT_EQ(read[i].message, written[i].message);
  }
}

TEST(RecordingTest, BadLinesAreReportedAndSkipped) {
  TempDir dir;
  std::ofstream(dir / "broken.jsonl") << R"({"sentAtEpochMs":100,"message":"a"})" << "\n"
                                      << "not json\n"
                                      << R"({"sentAtEpochMs":"200","message":"b"})" << "\n"
                                      << "\n"
                                      << R"({"sentAtEpochMs":50,"message":"c"})" << "\n"
                                      << R"({"sentAtEpochMs":300,"message":"d"})" << "\r\n";
  std::vector<std::string> problems;
  const auto read = ReadRecording(dir / "broken.jsonl", problems);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].rfind("line 2: not JSON", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("line 3: not a recorded message", 0), 0u) << problems[1];
  EXPECT_EQ(problems[2].rfind("line 5: sent before", 0), 0u) << problems[2];
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1].message, "c");
  EXPECT_EQ(read[1].sentAtEpochMs, 100);  // kept, in order
  EXPECT_EQ(read[2].message, "d");
  EXPECT_THROW(ReadRecording(dir / "missing.jsonl", problems), std::runtime_error);
}

TEST(ReplaySourceTest, KeepsTheRecordedSpacingAndStartsOver) {
  ReplaySource replay({{5000, "a"}, {5250, "b"}, {6000, "c"}});
  // The messages span 6000 - 5000 = 1 s but a pass lasts 2 s, so "a" comes round again 1 s after
  // "c".
  EXPECT_DOUBLE_EQ(replay.passSeconds(), 2.0);
  std::vector<SimulatedMessage> out;
  replay.Advance(0.2, out);
  ASSERT_EQ(out.size(), 1u);
  replay.Advance(2.3, out);
  // Advance appends, so the first "a" is still in front; the second pass adds "a" at 2.0 + 0 and
  // "b" at 2.0 + 0.25, while its "c" is not due before 3.0.
  ASSERT_EQ(out.size(), 5u);
  const double at[] = {0, 0.25, 1.0, 2.0, 2.25};
  const char* text[] = {"a", "b", "c", "a", "b"};
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_DOUBLE_EQ(out[i].atSeconds, at[i]);
    EXPECT_EQ(out[i].text, text[i]);
  }
}

}  // namespace
}  // namespace vantrel::relay::simulator
