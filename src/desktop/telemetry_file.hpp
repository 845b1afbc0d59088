#pragma once
// Telemetry stream files: the container the desktop host writes for each stream opened with
// openPicoTelemetry, and the reader the decoder uses. Layout (little-endian):
//   "VTLMSTR1", then per packet: u32 body length, i64 first-record time (us), i32 record count,
//   u32 record-byte length, the record bytes, u32 context length, the context JSON.
// docs/telemetry-file.md describes it for people.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

inline constexpr std::string_view kTelemetryFileMagic = "VTLMSTR1";
inline constexpr std::size_t kTelemetryRecordBytes = 56;

// A file that cannot be created, written, opened or is not a telemetry file at all.
class TelemetryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TelemetryPacket {
  std::int64_t firstRecordUs = 0;
  std::int32_t recordCount = 0;
  std::vector<std::uint8_t> records;
  std::string contextJson;
  std::uint64_t fileOffset = 0;  // where the packet starts, for messages
};

// Appends packets to a new file. Each packet goes out in one write, so once Append returns the
// packet is in the kernel's hands: it survives the process dying right after. A write that
// fails part-way is cut off again, so the file always ends at a whole packet and later packets
// stay readable. The file is synced to the disk when the writer closes it, not per packet
// (docs/telemetry-file.md says what that means after a power loss).
class TelemetryFileWriter {
 public:
  // Creates (or truncates) the file, private to the user, and writes the magic.
  explicit TelemetryFileWriter(const std::filesystem::path& path);
  // Syncs the file's data to the disk and closes it.
  ~TelemetryFileWriter();
  TelemetryFileWriter(const TelemetryFileWriter&) = delete;
  TelemetryFileWriter& operator=(const TelemetryFileWriter&) = delete;

  // Throws TelemetryFileError when the packet could not be written whole; the file then holds
  // what it held before.
  void Append(std::span<const std::uint8_t> records, std::int64_t firstRecordUs, std::int32_t recordCount,
              std::string_view contextJson);
  const std::filesystem::path& path() const { return path_; }
  int packetsWritten() const { return packetsWritten_; }

 private:
  void WriteAll(std::span<const std::uint8_t> bytes);
  // Cuts the file back to its last whole packet after a failed write; false when it cannot.
  bool CutBack();

  std::filesystem::path path_;
  int fd_ = -1;
  int packetsWritten_ = 0;
  std::uint64_t whole_ = 0;   // file size up to the end of the last whole packet
  bool cutPending_ = false;   // a failed write left bytes that could not be cut off yet
  std::vector<std::uint8_t> buffer_;  // reused across packets
};

// Something wrong inside an otherwise readable file; reading goes on past it where it can.
struct TelemetryFileProblem {
  std::uint64_t fileOffset = 0;
  std::string message;
};

// Reads packets one by one. Bytes that do not frame a whole packet (a packet cut off by a
// failed write, damaged lengths) are reported and skipped up to the next whole packet; a
// truncated packet at the end is reported and ends the file. A record-byte length that is not
// 56 x the record count is reported but the packet is still delivered, as it was handed over.
class TelemetryFileReader {
 public:
  // Throws TelemetryFileError when the file cannot be opened or does not start with the magic.
  explicit TelemetryFileReader(const std::filesystem::path& path);
  ~TelemetryFileReader();
  TelemetryFileReader(const TelemetryFileReader&) = delete;
  TelemetryFileReader& operator=(const TelemetryFileReader&) = delete;

  // Fills `packet` (reusing its buffers) and returns true, or returns false at the end.
  bool Next(TelemetryPacket& packet);
  const std::vector<TelemetryFileProblem>& problems() const { return problems_; }

 private:
  struct Frame;
  Frame FrameAt(std::uint64_t offset) const;
  void Report(std::uint64_t offset, std::string message);

  std::filesystem::path path_;
  const std::uint8_t* data_ = nullptr;  // the file, mapped read-only
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  std::vector<TelemetryFileProblem> problems_;
};

struct TelemetryFileContents {
  std::vector<TelemetryPacket> packets;
  std::vector<TelemetryFileProblem> problems;
};
// The whole file at once.
TelemetryFileContents ReadTelemetryFile(const std::filesystem::path& path);

}  // namespace desktop
