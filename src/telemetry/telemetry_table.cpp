#include "telemetry/telemetry_table.hpp"

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "telemetry/base64.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_record.hpp"
#include "vorn/core/json_writer.hpp"

namespace vantrel {
namespace {

namespace json = boost::json;
namespace layout = telemetry_record;

using Cell = std::variant<std::monostate, std::int64_t, double, bool, std::string>;

template <class V>
Cell Optional(const std::optional<V>& v) {
  return v ? Cell(*v) : Cell();
}

// Names and cells in column order. The header is the names of a row built from nothing, so
// header and rows cannot drift apart.
class Row {
 public:
  void Add(std::string name, Cell cell) {
    names_.push_back(std::move(name));
    cells_.push_back(std::move(cell));
  }
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<Cell>& cells() const { return cells_; }

 private:
  std::vector<std::string> names_;
  std::vector<Cell> cells_;
};

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvText(const Cell& cell) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) return "";
        else if constexpr (std::is_same_v<V, bool>) return v ? "1" : "0";
        else if constexpr (std::is_same_v<V, std::string>) return CsvField(v);
        else return fmt::format("{}", v);
      },
      cell);
}

json::value JsonValue(const Cell& cell) {
  return std::visit(
      [](const auto& v) -> json::value {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) return nullptr;
        else return json::value_from(v);
      },
      cell);
}

void Print(std::ostream& out, const Row& row, TelemetryTableFormat format) {
  std::string line;
  if (format == TelemetryTableFormat::Csv) {
    for (size_t i = 0; i < row.cells().size(); ++i) {
      if (i) line += ',';
      line += CsvText(row.cells()[i]);
    }
  } else {
    json::object object;
    for (size_t i = 0; i < row.cells().size(); ++i) object[row.names()[i]] = JsonValue(row.cells()[i]);
    vorn::AppendJson(line, object);
  }
  out << line << '\n';
}

void PrintHeader(std::ostream& out, const Row& row) {
  std::string line;
  for (size_t i = 0; i < row.names().size(); ++i) {
    if (i) line += ',';
    line += CsvField(row.names()[i]);
  }
  out << line << '\n';
}

// ---- the packet's context ----

class PacketContext {
 public:
  PacketContext(std::string_view text, std::int64_t packet, std::ostream& diagnostics)
      : packet_(packet), diagnostics_(diagnostics) {
    boost::system::error_code ec;
    value_ = json::parse(text, ec);
    if (ec)
      Warn(fmt::format("context is not valid JSON ({})", ec.message()));
    else if (!value_.is_object())
      Warn("context is not a JSON object");
    else
      object_ = &value_.get_object();
  }

  bool valid() const { return object_ != nullptr; }
  const json::value* Find(std::string_view key) const { return object_ ? object_->if_contains(key) : nullptr; }

  Cell Scalar(std::string_view key) const {
    const json::value* v = Find(key);
    if (!v || v->is_null()) return {};
    if (v->is_string()) return std::string(v->get_string());
    if (v->is_bool()) return v->get_bool();
    if (v->is_int64()) return v->get_int64();
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    if (v->is_double()) return v->get_double();
    Warn(fmt::format("context field {} is not a single value", key));
    return {};
  }

  Cell Component(std::string_view key, std::string_view axis) const {
    const json::value* v = Find(key);
    const json::value* c = v && v->is_object() ? v->get_object().if_contains(axis) : nullptr;
    if (c && c->is_number()) return c->to_number<double>();
    if (c && c->is_null()) return {};  // a value that was not finite
    if (v) Warn(fmt::format("context field {} has no number {}", key, axis));
    return {};
  }

  // Decoded Base64 of a string field; absent (and reported) when it is damaged.
  std::optional<std::vector<std::uint8_t>> Bytes(std::string_view key) const {
    const json::value* v = Find(key);
    if (!v) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (v->is_string()) bytes = Base64Decode(v->get_string());
    if (!bytes) Warn(fmt::format("context field {} is not Base64 text", key));
    return bytes;
  }

  void Warn(std::string_view message) const { diagnostics_ << "packet " << packet_ << ": " << message << '\n'; }

 private:
  std::int64_t packet_;
  std::ostream& diagnostics_;
  json::value value_;
  const json::object* object_ = nullptr;
};

Cell LumaGridCell(const PacketContext& context) {
  const auto grid = context.Bytes("luma8x8");
  if (!grid || grid->empty()) return {};
  if (grid->size() != PicoHeadsetTelemetry::LuminanceGridBytes)
    context.Warn(fmt::format("luma8x8 holds {} bytes instead of {}", grid->size(),
                             PicoHeadsetTelemetry::LuminanceGridBytes));
  return fmt::format("{}", fmt::join(*grid, " "));
}

// ---- record rows ----

struct FlagColumn {
  const char* name;
  int bit;
};
constexpr FlagColumn kFlagColumns[] = {
    {"flag_head_pose", layout::kFlagHeadPose},
    {"flag_left_gaze_direction", layout::kFlagLeftGazeDirection},
    {"flag_right_gaze_direction", layout::kFlagRightGazeDirection},
    {"flag_left_gaze_point", layout::kFlagLeftGazePoint},
    {"flag_right_gaze_point", layout::kFlagRightGazePoint},
    {"flag_left_pupil", layout::kFlagLeftPupil},
    {"flag_right_pupil", layout::kFlagRightPupil},
    {"flag_left_openness", layout::kFlagLeftOpenness},
    {"flag_right_openness", layout::kFlagRightOpenness},
    {"flag_proximity_0", layout::kFlagProximity0},
    {"flag_proximity_1", layout::kFlagProximity1},
    {"flag_combined_gaze_direction", layout::kFlagCombinedGazeDirection},
    {"flag_combined_gaze_point", layout::kFlagCombinedGazePoint},
    {"flag_ticks_skipped", layout::kFlagTicksSkipped},
};

constexpr const char* kBreathingPhaseNames[] = {"inhale", "hold_after_inhale", "exhale", "hold_after_exhale"};

struct AoiPair {
  std::uint8_t targets = 0;
  std::uint8_t breathing = 0;
};

void AddPoint(Row& row, const std::string& prefix, const std::optional<glm::dvec3>& p) {
  row.Add(prefix + "_x", p ? Cell(p->x) : Cell());
  row.Add(prefix + "_y", p ? Cell(p->y) : Cell());
  row.Add(prefix + "_z", p ? Cell(p->z) : Cell());
}

void AddDirection(Row& row, const std::string& eye, const std::optional<DecodedDirection>& d) {
  AddPoint(row, eye + "_gaze", d ? std::optional(d->unit) : std::nullopt);
  row.Add(eye + "_azimuth_deg", d ? Cell(d->azimuthDegrees) : Cell());
  row.Add(eye + "_elevation_deg", d ? Cell(d->elevationDegrees) : Cell());
}

Row RecordRow(std::int64_t packet, std::int64_t index, const DecodedTelemetryRecord& r,
              const std::optional<AoiPair>& aoi, const PacketContext& context, const Cell& lumaGrid) {
  Row row;
  row.Add("packet", packet);
  row.Add("record", index);
  row.Add("time_us", r.timeUs);
  row.Add("flags", std::int64_t{r.flags});
  for (const FlagColumn& flag : kFlagColumns) row.Add(flag.name, (r.flags & flag.bit) != 0);
  AddPoint(row, "head", r.headPosition);
  const auto& q = r.headRotation;
  row.Add("head_qx", q ? Cell(q->x) : Cell());
  row.Add("head_qy", q ? Cell(q->y) : Cell());
  row.Add("head_qz", q ? Cell(q->z) : Cell());
  row.Add("head_qw", q ? Cell(q->w) : Cell());
  AddDirection(row, "left", r.left.gazeDirection);
  AddDirection(row, "right", r.right.gazeDirection);
  AddDirection(row, "combined", r.combinedGazeDirection);
  AddPoint(row, "left_point", r.left.gazePoint);
  AddPoint(row, "right_point", r.right.gazePoint);
  AddPoint(row, "combined_point", r.combinedGazePoint);
  row.Add("left_pupil_mm", Optional(r.left.pupilMm));
  row.Add("right_pupil_mm", Optional(r.right.pupilMm));
  row.Add("left_openness", Optional(r.left.openness));
  row.Add("right_openness", Optional(r.right.openness));
  row.Add("proximity", r.proximity ? Cell(std::int64_t{*r.proximity}) : Cell());
  const bool evaluated = aoi && (aoi->targets & layout::kAoiEvaluated);
  row.Add("aoi_evaluated", aoi ? Cell(evaluated) : Cell());
  row.Add("aoi_chroma_screen", evaluated ? Cell((aoi->targets & layout::kAoiChromaScreen) != 0) : Cell());
  row.Add("aoi_breathing_ball", evaluated ? Cell((aoi->targets & layout::kAoiBreathingBall) != 0) : Cell());
  const bool phase = aoi && aoi->breathing != layout::kBreathingPhaseNone;
  row.Add("breathing_phase", phase ? Cell(std::int64_t{aoi->breathing}) : Cell());
  row.Add("breathing_phase_name",
          phase && aoi->breathing < std::size(kBreathingPhaseNames) ? Cell(std::string(kBreathingPhaseNames[aoi->breathing])) : Cell());
  // The packet's context, as it was when the packet was sent (within a second of the record).
  row.Add("packet_kind", context.Scalar("kind"));
  row.Add("main_time", context.Scalar("mainTime"));
  row.Add("main_frame", context.Scalar("mainFrame"));
  row.Add("main_playing", context.Scalar("mainPlaying"));
  row.Add("extra_time", context.Scalar("extraTime"));
  row.Add("extra_visible", context.Scalar("extraVisible"));
  row.Add("luminance_valid", context.Scalar("luminanceValid"));
  row.Add("luma8x8", lumaGrid);
  return row;
}

// ---- packet rows ----

Row PacketRow(std::int64_t packet, const TelemetryPacketView& view, const PacketContext& context) {
  Row row;
  row.Add("packet", packet);
  row.Add("first_record_time_us", view.firstRecordUs);
  row.Add("record_count", std::int64_t{view.count});
  using Context = PicoHeadsetTelemetry::Context;
  boost::mp11::mp_for_each<boost::describe::describe_members<Context, boost::describe::mod_public>>([&](auto member) {
    using Field = std::remove_cvref_t<decltype(std::declval<const Context&>().*member.pointer)>;
    const std::string name = member.name;
    if constexpr (std::is_same_v<Field, vorn::Vector3> || std::is_same_v<Field, vorn::Quaternion>) {
      const std::string_view axes = std::is_same_v<Field, vorn::Vector3> ? "xyz" : "xyzw";
      for (char axis : axes) row.Add(name + "." + axis, context.Component(name, std::string_view(&axis, 1)));
    } else if (name == "luma8x8") {
      row.Add(name, LumaGridCell(context));
    } else {
      row.Add(name, context.Scalar(name));
    }
  });
  return row;
}

Row HeaderRow(TelemetryTableRows rows) {
  std::ostringstream ignored;
  const PacketContext none("{}", 0, ignored);
  if (rows == TelemetryTableRows::Records) return RecordRow(0, 0, {}, std::nullopt, none, {});
  return PacketRow(0, {}, none);
}

}  // namespace

TelemetryTableWriter::TelemetryTableWriter(std::ostream& out, std::ostream& diagnostics, TelemetryTableFormat format,
                                           TelemetryTableRows rows)
    : out_(out), diagnostics_(diagnostics), format_(format), rows_(rows) {
  if (format_ == TelemetryTableFormat::Csv) PrintHeader(out_, HeaderRow(rows_));
}

void TelemetryTableWriter::WritePacket(std::int64_t packetNumber, const TelemetryPacketView& packet) {
  const PacketContext context(packet.contextJson, packetNumber, diagnostics_);
  if (rows_ == TelemetryTableRows::Packets) {
    Print(out_, PacketRow(packetNumber, packet, context), format_);
    return;
  }
  constexpr size_t kRecordBytes = PicoHeadsetTelemetry::RecordBytes;
  size_t count = packet.count > 0 ? static_cast<size_t>(packet.count) : 0;
  if (packet.records.size() != count * kRecordBytes) {
    context.Warn(fmt::format("{} record bytes for {} records", packet.records.size(), packet.count));
    count = std::min(count, packet.records.size() / kRecordBytes);
  }
  const auto aoi = context.Bytes("aoiAndBreathing");
  const Cell lumaGrid = count > 0 ? LumaGridCell(context) : Cell();
  if (count > 0 && context.valid() && !context.Find("aoiAndBreathing")) context.Warn("context has no aoiAndBreathing");
  if (aoi && aoi->size() < 2 * count)
    context.Warn(fmt::format("aoiAndBreathing holds {} bytes for {} records", aoi->size(), count));
  for (size_t i = 0; i < count; ++i) {
    const auto bytes = packet.records.subspan(i * kRecordBytes).first<kRecordBytes>();
    std::optional<AoiPair> pair;
    if (aoi && aoi->size() >= 2 * i + 2) pair = AoiPair{(*aoi)[2 * i], (*aoi)[2 * i + 1]};
    Print(out_,
          RecordRow(packetNumber, static_cast<std::int64_t>(i), DecodeTelemetryRecord(bytes, packet.firstRecordUs), pair,
                    context, lumaGrid),
          format_);
  }
}

}  // namespace vantrel
