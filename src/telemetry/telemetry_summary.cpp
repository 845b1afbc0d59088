#include "telemetry/telemetry_summary.hpp"

#include <algorithm>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "telemetry/pico_headset_telemetry.hpp"
#include "telemetry/record_layout.hpp"
#include "telemetry/telemetry_record.hpp"
#include "vorn/core/json_writer.hpp"

namespace vantrel {
namespace {

namespace json = boost::json;
namespace layout = telemetry_record;

std::optional<double> Share(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

void TelemetrySummary::Add(const TelemetryPacketView& packet) {
  ++packets_;
  boost::system::error_code ec;
  const json::value context = json::parse(packet.contextJson, ec);
  const json::object* object = !ec ? context.if_object() : nullptr;
  const json::value* kind = object ? object->if_contains("kind") : nullptr;
  const json::value* skipped = object ? object->if_contains("skippedTicks") : nullptr;
  if (kind && kind->is_string())
    ++kinds_[std::string(kind->get_string())];
  else
    ++unreadableContexts_;
  if (skipped && skipped->is_int64()) skippedTicks_ += skipped->get_int64();

  constexpr size_t kRecordBytes = PicoHeadsetTelemetry::RecordBytes;
  const size_t count = std::min(packet.count > 0 ? static_cast<size_t>(packet.count) : 0, packet.records.size() / kRecordBytes);
  for (size_t i = 0; i < count; ++i) {
    const auto bytes = packet.records.subspan(i * kRecordBytes).first<kRecordBytes>();
    const DecodedTelemetryRecord record = DecodeTelemetryRecord(bytes, packet.firstRecordUs);
    ++records_;
    if (record.flags & layout::kFlagCombinedGazeDirection) ++validGaze_;
    if (record.flags & (layout::kFlagLeftPupil | layout::kFlagRightPupil)) ++validPupil_;
    if (lastRecordUs_ && record.timeUs > *lastRecordUs_) {
      ++gaps_;
      gapUs_ += record.timeUs - *lastRecordUs_;
    }
    lastRecordUs_ = record.timeUs;
  }
  // The time the application spent paused is not recording time.
  if (kind && kind->is_string() && kind->get_string() == "pause") lastRecordUs_.reset();
}

std::optional<double> TelemetrySummary::validGazeShare() const { return Share(validGaze_, records_); }
std::optional<double> TelemetrySummary::validPupilShare() const { return Share(validPupil_, records_); }

std::optional<double> TelemetrySummary::recordsPerSecond() const {
  if (gaps_ == 0 || gapUs_ == 0) return std::nullopt;
  return static_cast<double>(gaps_) * 1e6 / static_cast<double>(gapUs_);
}

void TelemetrySummary::Write(std::ostream& out, TelemetryTableFormat format) const {
  if (format == TelemetryTableFormat::JsonLines) {
    json::object kinds;
    for (const auto& [name, n] : kinds_) kinds[name] = n;
    auto optional = [](const std::optional<double>& v) { return v ? json::value(*v) : json::value(nullptr); };
    const json::object summary{{"packets", packets_},
                               {"packetKinds", kinds},
                               {"unreadableContexts", unreadableContexts_},
                               {"records", records_},
                               {"skippedTicks", skippedTicks_},
                               {"validGazeShare", optional(validGazeShare())},
                               {"validPupilShare", optional(validPupilShare())},
                               {"recordsPerSecond", optional(recordsPerSecond())},
                               {"fileProblems", fileProblems_}};
    out << vorn::JsonText(summary) << '\n';
    return;
  }
  std::string kinds;
  for (const auto& [name, n] : kinds_) kinds += fmt::format("{}{} {}", kinds.empty() ? "" : ", ", n, name);
  if (unreadableContexts_) kinds += fmt::format("{}{} with an unreadable context", kinds.empty() ? "" : ", ", unreadableContexts_);
  auto percent = [](const std::optional<double>& v) { return v ? fmt::format("{:.1f} % of records", 100 * *v) : std::string("-"); };
  const auto rate = recordsPerSecond();
  out << fmt::format("packets             {}{}\n", packets_, kinds.empty() ? "" : " (" + kinds + ")");
  out << fmt::format("records             {}\n", records_);
  out << fmt::format("skipped ticks       {}\n", skippedTicks_);
  out << fmt::format("valid gaze          {}\n", percent(validGazeShare()));
  out << fmt::format("valid pupil         {}\n", percent(validPupilShare()));
  out << fmt::format("records per second  {}\n", rate ? fmt::format("{:.2f}", *rate) : std::string("-"));
  out << fmt::format("file problems       {}\n", fileProblems_);
}

}  // namespace vantrel
