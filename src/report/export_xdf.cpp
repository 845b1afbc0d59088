// XDF 1.0 (the Lab Streaming Layer's file format): the magic "XDF:", then chunks of
// [length size byte][length][u16 tag][content], little-endian. Tags: 1 file header, 2 stream
// header, 3 samples, 5 boundary, 6 stream footer. Every sample carries its time stamp.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "report/export_streams.hpp"
#include "vorn/core/markup_text.hpp"

namespace vantrel::report {
namespace {

using vorn::EscapeMarkup;

// Low byte first whatever the machine's own byte order: 0x1234 in two bytes becomes 34 12. Bits
// beyond `bytes` are dropped.
void PutInt(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// A variable-length count: one byte saying how many bytes follow (1, 4 or 8).
void PutCount(std::string& s, std::uint64_t n) {
  // The smallest size that holds the count: 255 becomes 01 FF, 256 becomes 04 00 01 00 00.
  const int bytes = n <= 0xFF ? 1 : n <= 0xFFFFFFFF ? 4 : 8;
  s += static_cast<char>(bytes);
  PutInt(s, n, bytes);
}
// A chunk: its length (of the tag and the content) as a count, the u16 tag, the content.
void PutChunk(std::string& s, std::uint16_t tag, const std::string& content) {
  // The 2 is the tag; the count's own bytes are not included. A content of 10 bytes gets the
  // length 12 and takes 14 bytes in the file.
  PutCount(s, content.size() + 2);
  PutInt(s, tag, 2);
  s += content;
}
void PutDouble(std::string& s, double v) {
  // memcpy takes the bit pattern unchanged, where reading the double through an integer pointer
  // would break the aliasing rules.
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutInt(s, bits, 8);
}
void PutFloat(std::string& s, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutInt(s, bits, 4);
}
// The content opens with the stream's id, which ties header, samples and footer together. Name and
// type are escaped here, but `channelXml` goes in as it is, so the caller has to escape the text
// inside it.
std::string StreamHeader(std::uint32_t id, const std::string& name, const std::string& type, std::size_t channels,
                         double rate, std::string_view format, const std::string& channelXml) {
  std::string content;
  PutInt(content, id, 4);
  content += fmt::format(
      "<?xml version=\"1.0\"?><info><name>{}</name><type>{}</type><channel_count>{}</channel_count>"
      "<nominal_srate>{}</nominal_srate><channel_format>{}</channel_format><source_id>vantrel-{}</source_id>"
      "<created_at>0</created_at><desc>{}</desc></info>",
      EscapeMarkup(name), EscapeMarkup(type), channels, rate, format, EscapeMarkup(name), channelXml);
  return content;
}

// An empty list of times gives zeros instead of reading front() or back(). The one clock offset is
// 0 because the stamps are already on the session clock and need no correction.
std::string StreamFooter(std::uint32_t id, const std::vector<double>& times) {
  std::string content;
  PutInt(content, id, 4);
  content += fmt::format(
      "<?xml version=\"1.0\"?><info><first_timestamp>{}</first_timestamp><last_timestamp>{}</last_timestamp>"
      "<sample_count>{}</sample_count><clock_offsets><offset><time>{}</time><value>0</value></offset>"
      "</clock_offsets></info>",
      times.empty() ? 0 : times.front(), times.empty() ? 0 : times.back(), times.size(), times.empty() ? 0 : times.front());
  return content;
}

// The fixed mark of a boundary chunk, which XDF readers search for to find their place again; it
// has to stay byte for byte as it is.
constexpr unsigned char kBoundary[16] = {0x43, 0xA5, 0x46, 0xDC, 0xCB, 0xF5, 0x41, 0x0F,
                                         0xB3, 0x0E, 0xD5, 0x46, 0x73, 0x83, 0xCB, 0xE4};
// Samples per chunk, so a reader can seek and a damaged chunk costs little.
constexpr std::size_t kChunkSamples = 1024;

}  // namespace

void WriteXdf(const ExportData& data, const std::filesystem::path& file) {
  // The whole file is put together in memory and written in one go at the end, so memory use grows
  // with the length of the session.
  std::string xdf = "XDF:";
  const auto start = std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(data.startEpochMs));
  PutChunk(xdf, 1, fmt::format("<?xml version=\"1.0\"?><info><version>1.0</version><datetime>{:%Y-%m-%dT%H:%M:%S}Z</datetime>"
                           "<session_start_epoch_ms>{}</session_start_epoch_ms><clock>seconds since the session "
                           "start</clock></info>",
                           start, data.startEpochMs));
  // Ids count up from 1 in the order of data.streams, and the markers take the next one.
  std::uint32_t id = 1;
  for (const ExportStream& s : data.streams) {
    std::string channels = "<channels>";
    for (const ExportChannel& c : s.channels)
      channels += fmt::format("<channel><label>{}</label><unit>{}</unit><type>{}</type></channel>", EscapeMarkup(c.label), EscapeMarkup(c.unit),
                              EscapeMarkup(s.type));
    channels += "</channels>";
    PutChunk(xdf, 2, StreamHeader(id, s.name, s.type, s.channels.size(), s.nominalRate, "float32", channels));
    for (std::size_t first = 0; first < s.samples(); first += kChunkSamples) {
      // The last chunk takes what is left: 2500 samples make chunks of 1024, 1024 and 452.
      const std::size_t count = std::min(kChunkSamples, s.samples() - first);
      std::string content;
      PutInt(content, id, 4);
      PutCount(content, count);
      for (std::size_t i = first; i < first + count; ++i) {
        // Says that a stamp of 8 bytes follows; a 0 here would tell the reader to work the time
        // out from the nominal rate.
        content += static_cast<char>(8);
        PutDouble(content, s.times[i]);
        // Values narrow to the float32 announced in the header, NaN staying NaN, while the stamp
        // above keeps full double precision.
        for (std::size_t c = 0; c < s.channels.size(); ++c) PutFloat(content, static_cast<float>(s.value(i, c)));
      }
      PutChunk(xdf, 3, content);
    }
    PutChunk(xdf, 5, std::string(reinterpret_cast<const char*>(kBoundary), sizeof kBoundary));
    ++id;
  }
  std::vector<double> markerTimes;
  // Without markers there is no events stream at all, and the same test guards its footer below;
  // the two must agree, or a footer would lack its header.
  if (!data.markers.empty()) {
    PutChunk(xdf, 2, StreamHeader(id, "events", "Markers", 1, 0, "string",
                              "<channels><channel><label>event</label></channel></channels>"));
    for (std::size_t first = 0; first < data.markers.size(); first += kChunkSamples) {
      const std::size_t count = std::min(kChunkSamples, data.markers.size() - first);
      std::string content;
      PutInt(content, id, 4);
      PutCount(content, count);
      for (std::size_t i = first; i < first + count; ++i) {
        content += static_cast<char>(8);
        PutDouble(content, data.markers[i].t);
        // A string value is its length and then its bytes, with no terminator. The length is in
        // bytes, not characters, so UTF-8 text is counted correctly.
        PutCount(content, data.markers[i].text.size());
        content += data.markers[i].text;
        markerTimes.push_back(data.markers[i].t);
      }
      PutChunk(xdf, 3, content);
    }
  }
  // Counts through the streams again in the same order, so each footer gets its header's id. The
  // last id++ leaves the id one past the streams, which is the markers' own.
  id = 1;
  for (const ExportStream& s : data.streams) PutChunk(xdf, 6, StreamFooter(id++, s.times));
  if (!data.markers.empty()) PutChunk(xdf, 6, StreamFooter(id, markerTimes));

  std::ofstream out(file, std::ios::binary);
  out << xdf;
  out.close();
  if (!out) throw ExportError("cannot write " + file.string());
}

}  // namespace vantrel::report
