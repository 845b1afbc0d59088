/*
 * Feeds hand-made telemetry packets to the table writer and parses its text again, to fix what the
 * CSV and JSON lines forms contain. A packet goes in as record bytes plus a context in JSON; rows
 * come out on one stream and complaints about damaged packets on another. In record mode each row
 * joins a decoded record with its pair of target and breathing bytes from the context, while
 * packet mode gives one row per packet. A value that was not recorded must stay distinguishable
 * from zero, as an empty cell or a null.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "telemetry/base64.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_record.hpp"
#include "telemetry/telemetry_table.hpp"

namespace vantrel {
namespace {

namespace json = boost::json;
constexpr int kRecordBytes = PicoHeadsetTelemetry::RecordBytes;

// Keeps empty parts, since an empty cell is a result the tests look for. It knows nothing of
// quotes, so a quoted cell that contains the separator comes apart.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline reports no part after a final separator. Without this line "a,b," would give two parts
  // instead of three, and a row whose last cell is empty would seem one column short.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Drops the empty part that Split adds after the final newline, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  auto lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A packet of two records: the first with a head pose and a combined gaze on the chroma screen
// while inhaling, the second with only a left pupil and no breathing guide.
struct TwoRecordPacket {
  // Sized for both records up front, because the encoder writes into fixed-size spans of this
  // buffer.
  std::vector<std::uint8_t> records = std::vector<std::uint8_t>(2 * kRecordBytes);
  std::string context;

  TwoRecordPacket() {
    TelemetrySample a;
    // Both samples share the packet's first record time as their base; the second lies 16,700
    // microseconds after it, about one tick at 60 Hz.
    a.firstRecordUs = a.timeUs = 2'000'000;
    a.head = TelemetryPose{{0.25f, 1.5f, -0.125f}, vorn::math::Identity()};
    // Straight along +x, which the table must show as azimuth 90 and elevation 0.
    a.combinedGazeDirection = vorn::Vector3{1, 0, 0};
    a.combinedGazePoint = vorn::Vector3{0, 0.002f, 0};
    a.proximity = 1;
    EncodeTelemetryRecord(a, std::span(records).first<kRecordBytes>());
    TelemetrySample b;
    b.firstRecordUs = 2'000'000;
    b.timeUs = 2'016'700;
    // The other optional fields of this sample stay unset, which makes its row the one that shows
    // empty cells.
    b.left.pupil = 4.25f;
    b.ticksSkipped = true;
    EncodeTelemetryRecord(b, std::span(records).subspan(kRecordBytes).first<kRecordBytes>());
    PicoHeadsetTelemetry::Context c;
    // One pair of bytes per record. The first has the evaluated and chroma screen bits with phase
    // 0, inhale; the second has no evaluated gaze and 255 for no phase.
    const std::uint8_t aoi[] = {0x01 | 0x02, 0, 0, 255};
    c.aoiAndBreathing = Base64Encode(aoi);
    // The comma forces the CSV form to quote this cell in packet rows.
    c.projection = "360, sbs";
    c.extraPosition = {0.5f, 0, 2};
    std::array<std::uint8_t, 64> grid{};
    // Only the two ends of the grid differ from zero, so a shifted, reversed or shortened grid
    // shows in the text.
    grid[0] = 7;
    grid[63] = 250;
    c.luma8x8 = Base64Encode(grid);
    context = c.ToJson();
  }
  // The view refers to this object's record bytes, so the packet has to outlive it.
  TelemetryPacketView View() const { return {2'000'000, 2, records, context}; }
};

struct Table {
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
};

// Meant for tables without quoted commas, as it relies on Split. A row of the wrong width is
// reported but still read, and the inner loop stops at the shorter of row and header.
Table ReadCsv(const std::string& text) {
  Table table;
  const auto lines = Lines(text);
  EXPECT_FALSE(lines.empty());
  table.header = Split(lines.at(0), ',');
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const auto cells = Split(lines[i], ',');
    EXPECT_EQ(cells.size(), table.header.size()) << "line " << i;
    auto& row = table.rows.emplace_back();
    for (size_t k = 0; k < cells.size() && k < table.header.size(); ++k) row[table.header[k]] = cells[k];
  }
  return table;
}

// The same packet is written twice under different numbers. Four rows without a stray header row
// among them show that the header appears once, and the packet column follows the number passed
// in.
TEST(TelemetryTable, CsvHasAHeaderAndOneRowPerRecord) {
  TwoRecordPacket packet;
  std::ostringstream out, diagnostics;
  TelemetryTableWriter writer(out, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Records);
  writer.WritePacket(1, packet.View());
  writer.WritePacket(2, packet.View());
  EXPECT_EQ(diagnostics.str(), "");

  const Table t = ReadCsv(out.str());
  ASSERT_EQ(t.rows.size(), 4u);
  const auto& a = t.rows[0];
  const auto& b = t.rows[1];
  EXPECT_EQ(a.at("packet"), "1");
  EXPECT_EQ(b.at("record"), "1");
  EXPECT_EQ(t.rows[2].at("packet"), "2");
  EXPECT_EQ(a.at("time_us"), "2000000");
  EXPECT_EQ(b.at("time_us"), "2016700");
  EXPECT_EQ(a.at("flag_head_pose"), "1");
  EXPECT_EQ(b.at("flag_head_pose"), "0");
  EXPECT_EQ(a.at("head_x"), "0.25");
  EXPECT_EQ(a.at("head_z"), "-0.125");
  EXPECT_EQ(a.at("head_qw"), "1");
  EXPECT_EQ(a.at("head_qx"), "0");
  // The angle is computed from a decoded, rounded direction, so only its first digits are
  // compared.
  EXPECT_EQ(a.at("combined_azimuth_deg").substr(0, 5), "90.00");
  EXPECT_EQ(a.at("combined_elevation_deg"), "0");
  EXPECT_EQ(a.at("combined_point_y"), "0.002");
  EXPECT_EQ(a.at("proximity"), "1");
  EXPECT_EQ(a.at("aoi_evaluated"), "1");
  EXPECT_EQ(a.at("aoi_chroma_screen"), "1");
  EXPECT_EQ(a.at("aoi_breathing_ball"), "0");
  EXPECT_EQ(a.at("breathing_phase"), "0");
  EXPECT_EQ(a.at("breathing_phase_name"), "inhale");
  EXPECT_EQ(b.at("left_pupil_mm"), "4.25");
  EXPECT_EQ(b.at("flag_ticks_skipped"), "1");
  // What was not written is empty, never 0.
  for (const char* column : {"head_x", "head_qw", "left_gaze_x", "left_azimuth_deg", "right_pupil_mm", "left_openness",
                             "combined_point_x", "proximity", "aoi_chroma_screen", "breathing_phase",
                             "breathing_phase_name"})
    EXPECT_EQ(b.at(column), "") << column;
  // Whether the gaze was evaluated is known, so this cell is 0. Which targets it met is unknown
  // without an evaluation, so those cells are empty.
  EXPECT_EQ(b.at("aoi_evaluated"), "0");
  for (const char* column : {"left_gaze_x", "left_pupil_mm", "right_point_z"}) EXPECT_EQ(a.at(column), "") << column;
  // Each record carries its packet's context: the grid and the videos' state when it was sent.
  for (const auto* row : {&a, &b}) {
    EXPECT_EQ(row->at("packet_kind"), "samples");
    EXPECT_EQ(row->at("luma8x8").substr(0, 4), "7 0 ");
    EXPECT_EQ(row->at("main_time"), "0");
    EXPECT_EQ(row->at("extra_visible"), "0");
  }
}

// The recorder writes a context number that was not finite as null: the packet's records keep
// their targets and breathing phase, and the value is an empty cell.
TEST(TelemetryTable, ContextNumbersThatWereNotFiniteAreEmptyCells) {
  TwoRecordPacket packet;
  // A new context in place of the packet's own, which also leaves out the projection with a comma
  // that ReadCsv could not split.
  PicoHeadsetTelemetry::Context c;
  // The first record has the evaluated and ball bits, and both have phase 2, exhale. They must
  // survive the non-finite numbers beside them.
  const std::uint8_t aoi[] = {0x01 | 0x04, 2, 0, 2};
  c.aoiAndBreathing = Base64Encode(aoi);
  c.mainTime = std::numeric_limits<double>::quiet_NaN();
  c.extraTime = std::numeric_limits<double>::infinity();
  c.extraPosition = {0, -std::numeric_limits<float>::infinity(), 1};
  packet.context = c.ToJson();
  std::ostringstream records, packets, diagnostics;
  TelemetryTableWriter(records, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Records)
      .WritePacket(1, packet.View());
  TelemetryTableWriter(packets, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Packets)
      .WritePacket(1, packet.View());
  EXPECT_EQ(diagnostics.str(), "");
  const Table r = ReadCsv(records.str());
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].at("aoi_breathing_ball"), "1");
  EXPECT_EQ(r.rows[0].at("breathing_phase_name"), "exhale");
  EXPECT_EQ(r.rows[0].at("main_time"), "");
  EXPECT_EQ(r.rows[0].at("extra_time"), "");
  const Table p = ReadCsv(packets.str());
  ASSERT_EQ(p.rows.size(), 1u);
  // Only the infinite component is blank; its finite neighbour z keeps its value.
  EXPECT_EQ(p.rows[0].at("extraPosition.y"), "");
  EXPECT_EQ(p.rows[0].at("extraPosition.z"), "1");
}

TEST(TelemetryTable, JsonLinesUseNullForWhatWasNotWritten) {
  TwoRecordPacket packet;
  std::ostringstream csv, out, diagnostics;
  // A writer that receives no packet still leaves the header line, which is all that is needed for
  // the comparison of column names below.
  TelemetryTableWriter(csv, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Records);
  TelemetryTableWriter writer(out, diagnostics, TelemetryTableFormat::JsonLines, TelemetryTableRows::Records);
  writer.WritePacket(1, packet.View());
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 2u);
  const json::object a = json::parse(lines[0]).as_object();
  const json::object b = json::parse(lines[1]).as_object();
  // Boost.JSON iterates an object's parsed members in insertion order, so this compares the order
  // of the columns as well as their names.
  std::vector<std::string> keys;
  for (const auto& entry : a) keys.emplace_back(entry.key());
  EXPECT_EQ(keys, Split(Lines(csv.str()).at(0), ','));  // the same columns as the CSV
  EXPECT_EQ(a.at("flag_head_pose"), true);
  EXPECT_EQ(a.at("head_y"), 1.5);
  EXPECT_EQ(a.at("time_us"), 2'000'000);
  EXPECT_EQ(a.at("breathing_phase_name"), "inhale");
  EXPECT_TRUE(b.at("head_y").is_null());
  EXPECT_TRUE(b.at("breathing_phase").is_null());
  EXPECT_EQ(b.at("left_pupil_mm"), 4.25);
}

TEST(TelemetryTable, PacketRowsCarryTheContextFields) {
  TwoRecordPacket packet;
  std::ostringstream out, diagnostics;
  {
    TelemetryTableWriter writer(out, diagnostics, TelemetryTableFormat::JsonLines, TelemetryTableRows::Packets);
    writer.WritePacket(1, packet.View());
    // A packet without records still gets its row here, though in record mode it would add none.
    writer.WritePacket(2, {5'000'000, 0, {}, R"({"kind":"end","mainFrame":42})"});
  }
  EXPECT_EQ(diagnostics.str(), "");
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 2u);
  const json::object first = json::parse(lines[0]).as_object();
  EXPECT_EQ(first.at("record_count"), 2);
  EXPECT_EQ(first.at("first_record_time_us"), 2'000'000);
  EXPECT_EQ(first.at("kind"), "samples");
  EXPECT_EQ(first.at("projection"), "360, sbs");
  EXPECT_EQ(first.at("extraPosition.x"), 0.5);
  // A JSON zero may be parsed as an integer or as a double, and to_number accepts both.
  EXPECT_EQ(first.at("extraRotation.w").to_number<double>(), 0);
  EXPECT_EQ(first.at("luminanceKind"), "source_texture_only_not_display_nits");
  const std::string grid = first.at("luma8x8").as_string().c_str();
  EXPECT_EQ(Split(grid, ' ').size(), 64u);
  EXPECT_EQ(grid.substr(0, 4), "7 0 ");
  EXPECT_EQ(grid.substr(grid.size() - 4), " 250");
  // A context that leaves fields out gives empty cells for them.
  const json::object second = json::parse(lines[1]).as_object();
  // The columns do not depend on the packet: a field its context lacks is present as null, and the
  // fields it has are still read.
  EXPECT_EQ(second.at("kind"), "end");
  EXPECT_EQ(second.at("mainFrame"), 42);
  EXPECT_TRUE(second.at("mainTime").is_null());
  EXPECT_TRUE(second.at("extraPosition.x").is_null());
  EXPECT_TRUE(second.at("luma8x8").is_null());

  // Searched as raw text, since Split would cut the quoted cell at its comma.
  std::ostringstream csv;
  TelemetryTableWriter(csv, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Packets)
      .WritePacket(1, packet.View());
  EXPECT_NE(csv.str().find(",\"360, sbs\","), std::string::npos);  // quoted, so the columns hold
}

// Three kinds of damage in turn: an unreadable context, target bytes for one record of two, and
// record bytes that end early. Each must be named with its packet number without stopping the
// packets after it.
TEST(TelemetryTable, DamagedPacketsAreReportedAndTheirRecordsStillWritten) {
  TwoRecordPacket packet;
  std::ostringstream out, diagnostics;
  TelemetryTableWriter writer(out, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Records);
  TelemetryPacketView broken = packet.View();
  broken.contextJson = R"({"kind": "samples", )";
  writer.WritePacket(1, broken);
  TelemetryPacketView shortAoi = packet.View();
  const std::string oneRecordAoi = R"({"aoiAndBreathing":"AwE="})";
  shortAoi.contextJson = oneRecordAoi;
  writer.WritePacket(2, shortAoi);
  TelemetryPacketView truncated = packet.View();
  // One whole record of 56 bytes and 10 bytes of the next, 66 in all. Only the whole one can
  // become a row.
  truncated.records = truncated.records.first(kRecordBytes + 10);
  writer.WritePacket(3, truncated);

  const std::string report = diagnostics.str();
  EXPECT_NE(report.find("packet 1: context is not valid JSON"), std::string::npos) << report;
  EXPECT_NE(report.find("packet 2: aoiAndBreathing holds 2 bytes for 2 records"), std::string::npos) << report;
  EXPECT_NE(report.find("packet 3: 66 record bytes for 2 records"), std::string::npos) << report;

  const Table t = ReadCsv(out.str());
  // Two rows from each of the first two packets and one from the cut one: 2 + 2 + 1 = 5.
  ASSERT_EQ(t.rows.size(), 5u);
  EXPECT_EQ(t.rows[0].at("head_y"), "1.5");
  // With the context unreadable even this cell is empty, because nothing tells whether the gaze
  // was evaluated.
  EXPECT_EQ(t.rows[0].at("aoi_evaluated"), "");
  EXPECT_EQ(t.rows[2].at("aoi_chroma_screen"), "1");
  EXPECT_EQ(t.rows[2].at("breathing_phase_name"), "hold_after_inhale");
  // The second record of packet 2 lies past the end of the target bytes, so it gets empty cells
  // while the record before it keeps its own.
  EXPECT_EQ(t.rows[3].at("aoi_evaluated"), "");
  EXPECT_EQ(t.rows[4].at("packet"), "3");
}

// A packet with zero records is valid input: it adds no row and no complaint. The compared prefix
// also pins the leading columns, which come before the flags.
TEST(TelemetryTable, EmptyInputStillGivesTheHeader) {
  std::ostringstream out, diagnostics;
  TelemetryTableWriter(out, diagnostics, TelemetryTableFormat::Csv, TelemetryTableRows::Records)
      .WritePacket(1, {3'000'000, 0, {}, PicoHeadsetTelemetry::Context{}.ToJson()});
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 25), "packet,record,time_us,fla");
  EXPECT_EQ(diagnostics.str(), "");
}

}  // namespace
}  // namespace vantrel
