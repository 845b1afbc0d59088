// The training report reader and its page splitting on arbitrary text: they must report,
// never crash, and always leave pages the review card can show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "review/report_reading.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using View = vantrel::pico::PicoTrainingReviewView;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::pico::ReportReading reading = vantrel::pico::ReadReport(text);
  if (reading.report.pages.empty()) std::abort();
  for (const View::Page& page : reading.report.pages)
    if (page.rows.size() > static_cast<std::size_t>(View::kRowsPerPage)) std::abort();
  return 0;
}
