#include "review/report_reading.hpp"

#include <cstdint>
#include <limits>
#include <utility>

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>
#include <fmt/format.h>

#include "text/pico_localization.hpp"
#include "vorn/scene_file/field_binding.hpp"

namespace vantrel::pico {
namespace {

namespace json = boost::json;
using View = PicoTrainingReviewView;

// Reports name no scene objects.
class NoReferences final : public vorn::ReferenceResolver {
 public:
  vorn::Node* ResolveNode(std::string_view) const override { return nullptr; }
  vorn::Component* ResolveComponent(std::string_view) const override { return nullptr; }
};

class Reader {
 public:
  explicit Reader(std::vector<std::string>& problems) : problems_(problems) {}

  template <class T>
  void Record(T& out, const json::object& object, const std::string& path) {
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    boost::mp11::mp_for_each<Members>([&](auto member) {
      const json::value* value = object.if_contains(member.name);
      if (value && !value->is_null()) Member(out.*member.pointer, *value, path + "/" + member.name);
    });
  }

 private:
  // Pages and rows: each element on its own, so one that does not fit is all that is lost.
  template <class T>
  void Member(std::vector<T>& out, const json::value& value, const std::string& path) {
    const json::array* array = value.if_array();
    if (!array)
      return Problem(path, fmt::format("expected an array, found {}; ignored", vorn::field_binding::KindOf(value)));
    out.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
      const std::string itemPath = fmt::format("{}/{}", path, i);
      if (const json::object* object = (*array)[i].if_object()) {
        Record(out.emplace_back(), *object, itemPath);
      } else {
        Problem(itemPath,
                fmt::format("expected an object, found {}; {} skipped", vorn::field_binding::KindOf((*array)[i]),
                            std::is_same_v<T, View::Page> ? "page" : "row"));
      }
    }
  }

  // Texts and the score, as scene files bind them.
  template <class T>
  void Member(T& out, const json::value& value, const std::string& path) {
    try {
      T read{};
      vorn::field_binding::Bind(read, value, references_);
      out = std::move(read);
    } catch (const vorn::FieldBindingError& e) {
      Problem(path, std::string(e.what()) + "; ignored");
    }
  }

  void Problem(const std::string& path, std::string_view problem) {
    problems_.push_back(fmt::format("{}: {}", path, problem));
  }

  std::vector<std::string>& problems_;
  NoReferences references_;
};

std::vector<View::Page> SplitLongPages(std::vector<View::Page> pages) {
  std::vector<View::Page> split;
  split.reserve(pages.size());
  for (View::Page& page : pages) {
    if (page.rows.size() <= static_cast<std::size_t>(View::kRowsPerPage)) {
      split.push_back(std::move(page));
      continue;
    }
    for (std::size_t first = 0; first < page.rows.size(); first += View::kRowsPerPage) {
      const std::size_t last = std::min(page.rows.size(), first + View::kRowsPerPage);
      View::Page& part = split.emplace_back();
      part.title = page.title;
      part.note = page.note;
      part.rows.assign(std::make_move_iterator(page.rows.begin() + static_cast<std::ptrdiff_t>(first)),
                       std::make_move_iterator(page.rows.begin() + static_cast<std::ptrdiff_t>(last)));
    }
  }
  return split;
}

}  // namespace

View::Report DefaultReport() {
  View::Report report;
  report.title = PicoLocalization::Logical("Training summary", "");
  report.noScore = PicoLocalization::Logical("Not enough data", "");
  report.scoreLabel = PicoLocalization::Logical("Breathing practice score", "");
  report.done = PicoLocalization::Logical("I have read, finish", "");
  report.next = PicoLocalization::Logical("More details", "");
  report.pages.push_back({PicoLocalization::Logical("No summary data available", ""), {}, {}});
  return report;
}

ReportReading ReadReport(std::string_view text) {
  ReportReading reading;
  if (!text.empty()) {
    // The parser's depth limit keeps an absurdly nested text from reaching the reader at all.
    json::stream_parser parser;
    boost::system::error_code ec;
    const std::size_t consumed = parser.write_some(text.data(), text.size(), ec);
    if (!ec) parser.finish(ec);
    if (ec) {
      reading.problems.push_back(fmt::format("not readable as JSON: {} near byte {}", ec.message(), consumed));
    } else if (const json::value root = parser.release(); const json::object* object = root.if_object()) {
      Reader(reading.problems).Record(reading.report, *object, "");
      if (reading.report.pages.empty()) reading.problems.push_back("no pages");
    } else {
      reading.problems.push_back(fmt::format("not a JSON object but {}", vorn::field_binding::KindOf(root)));
    }
  }
  if (reading.report.pages.empty()) {
    // One line says what was wrong and what is shown for it.
    if (!reading.problems.empty()) reading.problems.back() += "; the default report is shown instead";
    reading.report = DefaultReport();
  }
  reading.report.pages = SplitLongPages(std::move(reading.report.pages));
  return reading;
}

}  // namespace vantrel::pico
