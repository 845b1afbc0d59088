// One CSV table per stream: time_s (session seconds) then its channels, a header line first;
// an empty cell where a value was not recorded. Events go to events.csv.
#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "report/export_streams.hpp"

namespace vantrel::report {
namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void Close(std::ofstream& out, const std::filesystem::path& file) {
  out.close();
  if (!out) throw ExportError("cannot write " + file.string());
}

}  // namespace

std::vector<std::filesystem::path> WriteCsv(const ExportData& data, const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const ExportStream& s : data.streams) {
    const auto file = folder / (s.name + ".csv");
    std::ofstream out(file, std::ios::binary);
    out << "time_s";
    for (const ExportChannel& c : s.channels) out << ',' << c.label;
    out << '\n';
    std::string line;
    for (std::size_t i = 0; i < s.samples(); ++i) {
      line = fmt::format("{:.4f}", s.times[i]);
      for (std::size_t c = 0; c < s.channels.size(); ++c) {
        line += ',';
        if (const double v = s.value(i, c); !std::isnan(v)) line += fmt::format("{}", v);
      }
      out << line << '\n';
    }
    Close(out, file);
    files.push_back(file);
  }
  const auto file = folder / "events.csv";
  std::ofstream out(file, std::ios::binary);
  out << "time_s,event\n";
  for (const ExportMarker& m : data.markers) out << fmt::format("{:.3f},{}\n", m.t, Quoted(m.text));
  Close(out, file);
  files.push_back(file);
  return files;
}

}  // namespace vantrel::report
