#pragma once
// The session report's figures, each drawn into a box of a cairo surface: the same drawing
// serves the HTML report (one SVG per figure) and the PDF.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "report/analysis.hpp"
#include "report/session.hpp"

namespace vantrel::report {

struct Figure {
  std::string id;       // HTML anchor
  std::string title;
  std::string caption;  // what it shows and how to read it
  double width = 720;   // points
  double height = 300;
  std::function<void(cairo_t*, double width, double height)> draw;
};

// In the report's order; a figure for every section, also when the session lacks its data
// (the figure then says what is missing).
std::vector<Figure> ReportFigures(const Session& session, const Analysis& analysis);

}  // namespace vantrel::report
