#include "desktop/telemetry_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <fmt/std.h>

#include "desktop/private_file.hpp"

namespace desktop {
namespace {

// Fixed part of a body: first-record time, record count, record-byte length, context length.
constexpr std::size_t kBodyFixedBytes = 8 + 4 + 4 + 4;
// Room for a full packet (60 records of 56 bytes and a context of about 1.3 KB) from the start.
constexpr std::size_t kPacketBufferBytes = 8192;

template <class T>
void PutLittleEndian(std::vector<std::uint8_t>& out, T value) {
  using U = std::make_unsigned_t<T>;
  auto bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

template <class T>
T GetLittleEndian(const std::uint8_t* in) {
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
  return static_cast<T>(bits);
}

}  // namespace

TelemetryFileWriter::TelemetryFileWriter(const std::filesystem::path& path) : path_(path) {
  fd_ = OpenPrivateFile(path, OpenMode::Truncate);
  if (fd_ < 0) throw TelemetryFileError(fmt::format("cannot create {}: {}", path, std::strerror(errno)));
  const auto* magic = reinterpret_cast<const std::uint8_t*>(kTelemetryFileMagic.data());
  WriteAll({magic, kTelemetryFileMagic.size()});
  whole_ = kTelemetryFileMagic.size();
  buffer_.reserve(kPacketBufferBytes);
}

TelemetryFileWriter::~TelemetryFileWriter() {
  if (fd_ < 0) return;
  // Once per stream, when it ends: a sync per packet would stall the frame that sends it.
  ::fdatasync(fd_);
  ::close(fd_);
}

void TelemetryFileWriter::Append(std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                                 std::int32_t recordCount, std::string_view contextJson) {
  const std::size_t body = kBodyFixedBytes + records.size() + contextJson.size();
  if (body > std::numeric_limits<std::uint32_t>::max())
    throw TelemetryFileError(fmt::format("{}: packet of {} bytes is too large", path_, body));
  if (cutPending_ && !CutBack())
    throw TelemetryFileError(fmt::format("cannot write {}: a broken packet at byte {} cannot be cut off: {}", path_,
                                         whole_, std::strerror(errno)));
  buffer_.clear();
  // Rounded up, so that packets a little longer than the longest so far still fit.
  buffer_.reserve(std::bit_ceil(4 + body));
  PutLittleEndian(buffer_, static_cast<std::uint32_t>(body));
  PutLittleEndian(buffer_, firstRecordUs);
  PutLittleEndian(buffer_, recordCount);
  PutLittleEndian(buffer_, static_cast<std::uint32_t>(records.size()));
  buffer_.insert(buffer_.end(), records.begin(), records.end());
  PutLittleEndian(buffer_, static_cast<std::uint32_t>(contextJson.size()));
  buffer_.insert(buffer_.end(), contextJson.begin(), contextJson.end());
  try {
    WriteAll(buffer_);
  } catch (const TelemetryFileError&) {
    // Part of the packet may be in the file; behind it no later packet could be framed.
    const int writeError = errno;
    cutPending_ = !CutBack();
    errno = writeError;
    throw;
  }
  whole_ += buffer_.size();
  ++packetsWritten_;
}

bool TelemetryFileWriter::CutBack() {
  if (::ftruncate(fd_, static_cast<off_t>(whole_)) != 0) return false;
  if (::lseek(fd_, static_cast<off_t>(whole_), SEEK_SET) < 0) return false;
  cutPending_ = false;
  return true;
}

void TelemetryFileWriter::WriteAll(std::span<const std::uint8_t> bytes) {
  if (!WriteFully(fd_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
    throw TelemetryFileError(fmt::format("cannot write {}: {}", path_, std::strerror(errno)));
}

// How the bytes at an offset frame a packet: its lengths, or why they do not.
struct TelemetryFileReader::Frame {
  bool whole = false;
  std::uint32_t bodyLength = 0;
  std::uint32_t recordLength = 0;
  std::uint32_t contextLength = 0;
  std::string problem;  // when not whole
};

TelemetryFileReader::Frame TelemetryFileReader::FrameAt(std::uint64_t start) const {
  Frame frame;
  const std::uint64_t left = size_ - start;
  if (left < 4) {
    frame.problem = fmt::format("truncated packet at byte {}: {} bytes left, its length needs 4", start, left);
    return frame;
  }
  const std::uint8_t* p = data_ + start;
  frame.bodyLength = GetLittleEndian<std::uint32_t>(p);
  if (frame.bodyLength > left - 4) {
    frame.problem = fmt::format("truncated packet at byte {}: body of {} bytes, {} left in the file", start,
                                frame.bodyLength, left - 4);
    return frame;
  }
  if (frame.bodyLength < kBodyFixedBytes) {
    frame.problem = fmt::format("packet at byte {}: body of {} bytes is shorter than its fixed fields ({})", start,
                                frame.bodyLength, kBodyFixedBytes);
    return frame;
  }
  const std::uint8_t* body = p + 4;
  frame.recordLength = GetLittleEndian<std::uint32_t>(body + 12);
  const std::uint64_t afterRecords = 16ull + frame.recordLength;
  if (afterRecords + 4 > frame.bodyLength) {
    frame.problem = fmt::format("packet at byte {}: {} record bytes do not fit in a body of {}", start,
                                frame.recordLength, frame.bodyLength);
    return frame;
  }
  frame.contextLength = GetLittleEndian<std::uint32_t>(body + afterRecords);
  if (afterRecords + 4 + frame.contextLength != frame.bodyLength) {
    frame.problem = fmt::format("packet at byte {}: {} record bytes and {} context bytes do not make a body of {}",
                                start, frame.recordLength, frame.contextLength, frame.bodyLength);
    return frame;
  }
  frame.whole = true;
  return frame;
}

TelemetryFileReader::TelemetryFileReader(const std::filesystem::path& path) : path_(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw TelemetryFileError(fmt::format("cannot open {}: {}", path, std::strerror(errno)));
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0;
  size_ = sized ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (size_ >= kTelemetryFileMagic.size()) {
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) data_ = static_cast<const std::uint8_t*>(mapped);
  }
  ::close(fd);
  if (!data_ || std::string_view(reinterpret_cast<const char*>(data_), kTelemetryFileMagic.size()) != kTelemetryFileMagic) {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    throw TelemetryFileError(fmt::format("{} is not a telemetry stream file (no {} at the start)", path,
                                         kTelemetryFileMagic));
  }
  offset_ = kTelemetryFileMagic.size();
}

TelemetryFileReader::~TelemetryFileReader() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

void TelemetryFileReader::Report(std::uint64_t offset, std::string message) {
  problems_.push_back({offset, std::move(message)});
}

bool TelemetryFileReader::Next(TelemetryPacket& packet) {
  while (offset_ < size_) {
    const std::uint64_t start = offset_;
    const Frame frame = FrameAt(start);
    if (!frame.whole) {
      // Look for the next whole packet behind the damage: one whose lengths agree and whose
      // record bytes are 56 per record, which stray bytes hardly ever make.
      std::uint64_t next = start + 1;
      for (; next < size_; ++next) {
        const Frame candidate = FrameAt(next);
        if (!candidate.whole) continue;
        const auto count = GetLittleEndian<std::int32_t>(data_ + next + 4 + 8);
        if (count >= 0 && static_cast<std::uint64_t>(count) * kTelemetryRecordBytes == candidate.recordLength) break;
      }
      if (next >= size_) {
        Report(start, frame.problem);
        offset_ = size_;
        return false;
      }
      Report(start, fmt::format("{}; {} bytes skipped up to the next whole packet at byte {}", frame.problem,
                                next - start, next));
      offset_ = next;
      continue;
    }
    offset_ = start + 4 + frame.bodyLength;
    const std::uint8_t* p = data_ + start + 4;
    const auto recordCount = GetLittleEndian<std::int32_t>(p + 8);
    if (recordCount < 0 || static_cast<std::uint64_t>(recordCount) * kTelemetryRecordBytes != frame.recordLength)
      Report(start, fmt::format("packet at byte {}: {} records but {} record bytes", start, recordCount,
                                frame.recordLength));
    packet.fileOffset = start;
    packet.firstRecordUs = GetLittleEndian<std::int64_t>(p);
    packet.recordCount = recordCount;
    packet.records.assign(p + 16, p + 16 + frame.recordLength);
    packet.contextJson.assign(reinterpret_cast<const char*>(p + 16 + frame.recordLength + 4), frame.contextLength);
    return true;
  }
  return false;
}

TelemetryFileContents ReadTelemetryFile(const std::filesystem::path& path) {
  TelemetryFileReader reader(path);
  TelemetryFileContents contents;
  TelemetryPacket packet;
  while (reader.Next(packet)) contents.packets.push_back(packet);
  contents.problems = reader.problems();
  return contents;
}

}  // namespace desktop
