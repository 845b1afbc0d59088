#pragma once
// The session report's figures, each drawn into a box of a cairo surface: the same drawing
// serves the HTML report (one SVG per figure) and the PDF.
#include <cairo.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "report/analysis.hpp"
#include "report/movie_picture.hpp"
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
// (the figure then says what is missing). `picture` (may be absent) lies under the heat-map;
// the figures refer to all three until they are drawn.
std::vector<Figure> ReportFigures(const Session& session, const Analysis& analysis,
                                  const std::optional<MoviePicture>& picture);

// The size the heat-map's movie picture is decoded at: twice the drawn size, for sharp pages.
// A 180 picture spans as many degrees across as up and down.
inline std::pair<int, int> HeatMapPictureSize(bool halfSphere) { return {halfSphere ? 440 : 880, 440}; }

}  // namespace vantrel::report
