#pragma once
// A session as streams for research tools, on the session clock (seconds since its start):
// one stream per relay signal at its own rate, the beat intervals, the telemetry as an
// irregular stream, and the events (host events, relay status changes, breathing phases) as
// markers. The XDF, EDF+ and CSV writers all take this one model, so the exports agree.
#include <filesystem>
#include <string>
#include <vector>

#include "report/analysis.hpp"
#include "report/session.hpp"

namespace vantrel::report {

struct ExportChannel {
  std::string label;
  std::string unit;
};

struct ExportStream {
  std::string name;  // also the CSV file's name
  std::string type;  // XDF content type
  double nominalRate = 0;  // Hz; 0 for an irregular stream
  std::vector<ExportChannel> channels;
  std::vector<double> times;
  std::vector<double> values;  // times.size() x channels.size(), row by row; NaN = not recorded
  std::size_t samples() const { return times.size(); }
  double value(std::size_t sample, std::size_t channel) const { return values[sample * channels.size() + channel]; }
};

struct ExportMarker {
  double t = 0;
  std::string text;
};

struct ExportData {
  std::int64_t startEpochMs = 0;
  double durationSeconds = 0;
  std::vector<ExportStream> streams;  // only streams with samples
  std::vector<ExportMarker> markers;  // in time order
  std::vector<Beat> beats;
};

ExportData BuildExportData(const Session& session, const Analysis& analysis);

// The nominal rate of samples at these times: their mean rate rounded to whole hertz when
// nearly all spacings keep to the typical one; 0 (irregular) otherwise. A repeated stamp (a
// message sent twice) counts neither as a spacing nor towards the rate.
double NominalRate(const std::vector<double>& times);
// Samples a second between the first time and the last, repeated stamps not counted; 0 when
// the times do not span any time.
double MeanRate(const std::vector<double>& times);
// The median spacing between distinct times; 0 without any.
double TypicalGap(const std::vector<double>& times);

// Each throws ExportError when its file cannot be written.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
void WriteXdf(const ExportData& data, const std::filesystem::path& file);
void WriteEdf(const ExportData& data, const std::filesystem::path& file);
// One CSV file per stream (NAME.csv) and events.csv, in `folder`.
std::vector<std::filesystem::path> WriteCsv(const ExportData& data, const std::filesystem::path& folder);
// One beat-to-beat interval in milliseconds per line.
void WriteRr(const ExportData& data, const std::filesystem::path& file);

}  // namespace vantrel::report
