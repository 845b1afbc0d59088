#pragma once
// The training summary's report (the review card's JSON) made from the session itself, for a
// host that has no report of its own. Its wording is a host report in the interface language
// taken as a template: the card's texts as they are, and of its rows those that name a
// measure ("measure": "heart_rate", "lowest_heart_rate", "rmssd", "lf_hf"), with the session's
// values for a baseline (its first minute, at most its first third) and for the training
// after it. The page's note says which part of the session each column is; there is no score.
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/session.hpp"

namespace vantrel::report {

class ReviewTemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ReviewTemplateError when the template is not a JSON object.
std::string SessionReviewReport(const Session& session, std::string_view templateJson);

}  // namespace vantrel::report
