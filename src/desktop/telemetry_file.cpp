#include "desktop/telemetry_file.hpp"

#include <unistd.h>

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
}

TelemetryFileWriter::~TelemetryFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TelemetryFileWriter::Append(std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                                 std::int32_t recordCount, std::string_view contextJson) {
  const std::size_t body = kBodyFixedBytes + records.size() + contextJson.size();
  if (body > std::numeric_limits<std::uint32_t>::max())
    throw TelemetryFileError(fmt::format("{}: packet of {} bytes is too large", path_, body));
  buffer_.clear();
  buffer_.reserve(4 + body);
  PutLittleEndian(buffer_, static_cast<std::uint32_t>(body));
  PutLittleEndian(buffer_, firstRecordUs);
  PutLittleEndian(buffer_, recordCount);
  PutLittleEndian(buffer_, static_cast<std::uint32_t>(records.size()));
  buffer_.insert(buffer_.end(), records.begin(), records.end());
  PutLittleEndian(buffer_, static_cast<std::uint32_t>(contextJson.size()));
  buffer_.insert(buffer_.end(), contextJson.begin(), contextJson.end());
  WriteAll(buffer_);
  ++packetsWritten_;
}

void TelemetryFileWriter::WriteAll(std::span<const std::uint8_t> bytes) {
  if (!WriteFully(fd_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
    throw TelemetryFileError(fmt::format("cannot write {}: {}", path_, std::strerror(errno)));
}

TelemetryFileReader::TelemetryFileReader(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) throw TelemetryFileError(fmt::format("cannot open {}: {}", path, std::strerror(errno)));
  std::error_code ec;
  size_ = std::filesystem::file_size(path, ec);
  char magic[kTelemetryFileMagic.size()];
  if (ec || std::fread(magic, 1, sizeof magic, file_) != sizeof magic ||
      std::string_view(magic, sizeof magic) != kTelemetryFileMagic) {
    std::fclose(file_);
    file_ = nullptr;
    throw TelemetryFileError(fmt::format("{} is not a telemetry stream file (no {} at the start)", path,
                                         kTelemetryFileMagic));
  }
  offset_ = sizeof magic;
}

TelemetryFileReader::~TelemetryFileReader() {
  if (file_) std::fclose(file_);
}

void TelemetryFileReader::Report(std::uint64_t offset, std::string message) {
  problems_.push_back({offset, std::move(message)});
}

bool TelemetryFileReader::Next(TelemetryPacket& packet) {
  while (offset_ < size_) {
    const std::uint64_t start = offset_;
    std::uint8_t lengthBytes[4];
    if (size_ - start < sizeof lengthBytes || std::fread(lengthBytes, 1, 4, file_) != 4) {
      Report(start, fmt::format("truncated packet at byte {}: {} bytes left, its length needs 4", start, size_ - start));
      offset_ = size_;
      return false;
    }
    const auto bodyLength = GetLittleEndian<std::uint32_t>(lengthBytes);
    if (bodyLength > size_ - start - 4) {
      Report(start, fmt::format("truncated packet at byte {}: body of {} bytes, {} left in the file", start,
                                bodyLength, size_ - start - 4));
      offset_ = size_;
      return false;
    }
    body_.resize(bodyLength);
    if (std::fread(body_.data(), 1, bodyLength, file_) != bodyLength) {
      Report(start, fmt::format("read error in packet at byte {}", start));
      offset_ = size_;
      return false;
    }
    offset_ = start + 4 + bodyLength;

    if (bodyLength < kBodyFixedBytes) {
      Report(start, fmt::format("packet at byte {} skipped: body of {} bytes is shorter than its fixed fields ({})",
                                start, bodyLength, kBodyFixedBytes));
      continue;
    }
    const std::uint8_t* p = body_.data();
    const auto firstRecordUs = GetLittleEndian<std::int64_t>(p);
    const auto recordCount = GetLittleEndian<std::int32_t>(p + 8);
    const auto recordLength = GetLittleEndian<std::uint32_t>(p + 12);
    const std::uint64_t afterRecords = 16ull + recordLength;
    if (afterRecords + 4 > bodyLength) {
      Report(start, fmt::format("packet at byte {} skipped: {} record bytes do not fit in a body of {}", start,
                                recordLength, bodyLength));
      continue;
    }
    const auto contextLength = GetLittleEndian<std::uint32_t>(p + afterRecords);
    if (afterRecords + 4 + contextLength != bodyLength) {
      Report(start, fmt::format("packet at byte {} skipped: {} record bytes and {} context bytes do not make a "
                                "body of {}",
                                start, recordLength, contextLength, bodyLength));
      continue;
    }
    if (recordCount < 0 || static_cast<std::uint64_t>(recordCount) * kTelemetryRecordBytes != recordLength)
      Report(start, fmt::format("packet at byte {}: {} records but {} record bytes", start, recordCount, recordLength));

    packet.fileOffset = start;
    packet.firstRecordUs = firstRecordUs;
    packet.recordCount = recordCount;
    packet.records.assign(p + 16, p + afterRecords);
    packet.contextJson.assign(reinterpret_cast<const char*>(p + afterRecords + 4), contextLength);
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
