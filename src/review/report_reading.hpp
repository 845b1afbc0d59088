#pragma once
// Reading the host's training report into the record the review view shows. Members are read
// by name: unknown ones are ignored, absent ones (and nulls) keep the record's defaults, so an
// absent score stays "no score". Whatever does not fit is reported with where it is and
// skipped on its own: a broken page costs only that page. When no page is left, or the text
// is empty or unreadable, the default report is shown, so there is always a page to
// acknowledge. Long pages are split into pages of at most four rows.
#include <string>
#include <string_view>
#include <vector>

#include "review/pico_training_review_view.hpp"

namespace vantrel::pico {

struct ReportReading {
  PicoTrainingReviewView::Report report;  // ready to show: at least one page, at most 4 rows each
  // One line per problem; a problem inside the report starts with its JSON pointer
  // ("/pages/2: expected an object, found null; page skipped").
  std::vector<std::string> problems;
};

ReportReading ReadReport(std::string_view json);

// The report shown when the host has none: its texts through the catalogue, no score and one
// page saying that there is no data.
PicoTrainingReviewView::Report DefaultReport();

}  // namespace vantrel::pico
