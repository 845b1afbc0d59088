#include "desktop/telemetry_file.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"

namespace {

using desktop::ReadTelemetryFile;
using desktop::TelemetryFileError;
using desktop::TelemetryFileWriter;

std::vector<std::uint8_t> Records(int count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * desktop::kTelemetryRecordBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(TelemetryFile, PacketsRoundTripExactlyAsHandedOver) {
  TempDir dir;
  const auto path = dir / "stream-1.vtlm";
  struct Sent {
    std::vector<std::uint8_t> records;
    std::int64_t firstUs;
    std::int32_t count;
    std::string context;
  };
  const std::vector<Sent> sent = {
      {Records(3, 1), 1'234'567'890'123, 3, R"({"scene":"movie","lang":"he","caption":"שלום"})"},
      {{}, -5, 0, ""},
      {Records(60, 200), std::int64_t{1} << 40, 60, "{}"},
  };
  {
    TelemetryFileWriter writer(path);
    for (const auto& s : sent) writer.Append(s.records, s.firstUs, s.count, s.context);
    EXPECT_EQ(writer.packetsWritten(), 3);
  }
  const auto contents = ReadTelemetryFile(path);
  EXPECT_TRUE(contents.problems.empty());
  ASSERT_EQ(contents.packets.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(contents.packets[i].records, sent[i].records);
    EXPECT_EQ(contents.packets[i].firstRecordUs, sent[i].firstUs);
    EXPECT_EQ(contents.packets[i].recordCount, sent[i].count);
    EXPECT_EQ(contents.packets[i].contextJson, sent[i].context);
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(TelemetryFile, WriterProducesTheDocumentedLittleEndianLayout) {
  TempDir dir;
  const auto path = dir / "s.vtlm";
  {
    TelemetryFileWriter writer(path);
    writer.Append(Records(1, 0x10), 0x0102030405060708, 1, "{}");
  }
  std::vector<std::uint8_t> expected = {'V', 'T', 'L', 'M', 'S', 'T', 'R', '1',
                                        78,  0,   0,   0,                                // body: 20 + 56 + 2
                                        8,   7,   6,   5,   4,   3,   2,   1,            // first-record time
                                        1,   0,   0,   0,                                // record count
                                        56,  0,   0,   0};                               // record bytes
  const auto records = Records(1, 0x10);
  expected.insert(expected.end(), records.begin(), records.end());
  expected.insert(expected.end(), {2, 0, 0, 0, '{', '}'});
  EXPECT_EQ(FileBytes(path), expected);
}

// A run that dies mid-write leaves a partial last packet: the whole ones before it survive.
class TruncatedTail : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TruncatedTail, IsReportedAndSkipped) {
  TempDir dir;
  const auto path = dir / "s.vtlm";
  {
    TelemetryFileWriter writer(path);
    writer.Append(Records(2, 3), 100, 2, R"({"a":1})");
    writer.Append(Records(2, 9), 200, 2, R"({"a":2})");
  }
  auto bytes = FileBytes(path);
  const std::size_t secondPacketSize = 4 + 20 + 112 + 7;
  const std::size_t secondStart = bytes.size() - secondPacketSize;
  bytes.resize(secondStart + GetParam());
  WriteBytes(path, bytes);

  const auto contents = ReadTelemetryFile(path);
  ASSERT_EQ(contents.packets.size(), 1u);
  EXPECT_EQ(contents.packets[0].firstRecordUs, 100);
  ASSERT_EQ(contents.problems.size(), 1u);
  EXPECT_EQ(contents.problems[0].fileOffset, secondStart);
  EXPECT_NE(contents.problems[0].message.find("truncated"), std::string::npos) << contents.problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(CutPoints, TruncatedTail, ::testing::Values(1, 3, 4, 30, 142));

TEST(TelemetryFile, InconsistentPacketIsSkippedAndReadingGoesOn) {
  TempDir dir;
  const auto path = dir / "s.vtlm";
  {
    TelemetryFileWriter writer(path);
    writer.Append(Records(1, 0), 1, 1, "{}");
    writer.Append(Records(1, 0), 2, 1, "{}");
    writer.Append(Records(1, 0), 3, 1, "{}");
  }
  auto bytes = FileBytes(path);
  const std::size_t packetSize = 4 + 20 + 56 + 2;
  // Second packet's context length claims more than its body holds.
  bytes[8 + packetSize + 4 + 16 + 56] = 50;
  WriteBytes(path, bytes);

  const auto contents = ReadTelemetryFile(path);
  ASSERT_EQ(contents.packets.size(), 2u);
  EXPECT_EQ(contents.packets[0].firstRecordUs, 1);
  EXPECT_EQ(contents.packets[1].firstRecordUs, 3);
  ASSERT_EQ(contents.problems.size(), 1u);
  EXPECT_EQ(contents.problems[0].fileOffset, 8 + packetSize);
}

// A write that fails part-way (here: the file-size limit cuts the second packet off in the
// middle, as a full disk would) is cut back, so the packets written after it stay readable.
// In a child process, since the limit holds for the whole process.
TEST(TelemetryFile, AWriteThatFailsPartWayIsCutBackAndLaterPacketsStayReadable) {
  TempDir dir;
  const auto path = dir / "s.vtlm";
  const std::size_t packetBytes = 4 + 20 + 3 * 56 + 2;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    TelemetryFileWriter writer(path);
    writer.Append(Records(3, 1), 1, 3, "{}");
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = 8 + packetBytes + packetBytes / 2;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool failed = false;
    try {
      writer.Append(Records(3, 2), 2, 3, "{}");
    } catch (const TelemetryFileError&) {
      failed = true;
    }
    limit.rlim_cur = hard;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    writer.Append(Records(3, 3), 3, 3, "{}");
    writer.Append(Records(3, 4), 4, 3, "{}");
    ::_exit(failed ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the cut write did not fail";
  const auto contents = ReadTelemetryFile(path);
  EXPECT_TRUE(contents.problems.empty()) << contents.problems[0].message;
  ASSERT_EQ(contents.packets.size(), 3u);
  EXPECT_EQ(contents.packets[0].firstRecordUs, 1);
  EXPECT_EQ(contents.packets[1].firstRecordUs, 3);
  EXPECT_EQ(contents.packets[1].records, Records(3, 3));
  EXPECT_EQ(contents.packets[2].firstRecordUs, 4);
  EXPECT_EQ(std::filesystem::file_size(path), 8 + 3 * packetBytes);
}

// A file with a cut packet between whole ones (written before cutting back, or where the cut
// itself failed): the reader says where and reads on from the next whole packet.
TEST(TelemetryFile, ACutPacketInTheMiddleIsSkippedUpToTheNextWholeOne) {
  TempDir dir;
  const auto path = dir / "s.vtlm";
  {
    TelemetryFileWriter writer(path);
    for (std::int64_t i = 1; i <= 4; ++i) writer.Append(Records(2, static_cast<std::uint8_t>(i)), i, 2, R"({"n":1})");
  }
  auto bytes = FileBytes(path);
  const std::size_t packetBytes = 4 + 20 + 112 + 7;
  const std::size_t second = 8 + packetBytes;
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(second + 50),
              bytes.begin() + static_cast<std::ptrdiff_t>(second + packetBytes));
  WriteBytes(path, bytes);

  const auto contents = ReadTelemetryFile(path);
  ASSERT_EQ(contents.packets.size(), 3u);
  EXPECT_EQ(contents.packets[0].firstRecordUs, 1);
  EXPECT_EQ(contents.packets[1].firstRecordUs, 3);
  EXPECT_EQ(contents.packets[2].firstRecordUs, 4);
  ASSERT_EQ(contents.problems.size(), 1u);
  EXPECT_EQ(contents.problems[0].fileOffset, second);
  EXPECT_NE(contents.problems[0].message.find(fmt::format("50 bytes skipped up to the next whole packet at byte {}",
                                                          second + 50)),
            std::string::npos)
      << contents.problems[0].message;
}

TEST(TelemetryFile, RecordCountDisagreeingWithRecordBytesIsReportedButKept) {
  TempDir dir;
  const auto path = dir / "s.vtlm";
  {
    TelemetryFileWriter writer(path);
    writer.Append(Records(2, 0), 7, 3, "{}");
  }
  const auto contents = ReadTelemetryFile(path);
  ASSERT_EQ(contents.packets.size(), 1u);
  EXPECT_EQ(contents.packets[0].recordCount, 3);
  EXPECT_EQ(contents.packets[0].records.size(), 112u);
  ASSERT_EQ(contents.problems.size(), 1u);
  EXPECT_EQ(contents.problems[0].message, "packet at byte 8: 3 records but 112 record bytes");
}

TEST(TelemetryFile, FilesThatAreNotStreamsAreRefused) {
  TempDir dir;
  EXPECT_THROW(ReadTelemetryFile(dir / "missing.vtlm"), TelemetryFileError);
  WriteBytes(dir / "other.vtlm", {'V', 'T', 'L', 'M', 'X', 'X', 'X', 'X', 0, 0, 0, 0});
  EXPECT_THROW(ReadTelemetryFile(dir / "other.vtlm"), TelemetryFileError);
  WriteBytes(dir / "short.vtlm", {'V', 'T'});
  EXPECT_THROW(ReadTelemetryFile(dir / "short.vtlm"), TelemetryFileError);
  EXPECT_THROW(TelemetryFileWriter(dir / "no-such-dir" / "s.vtlm"), TelemetryFileError);
}

TEST(TelemetryFile, EmptyStreamHasNoPackets) {
  TempDir dir;
  { TelemetryFileWriter writer(dir / "s.vtlm"); }
  const auto contents = ReadTelemetryFile(dir / "s.vtlm");
  EXPECT_TRUE(contents.packets.empty());
  EXPECT_TRUE(contents.problems.empty());
}

}  // namespace
