// The performance table: reads the benchmark programs' JSON results (Google Benchmark's
// --benchmark_out) and the goals (bench/goals.json), and prints each figure beside its goal,
// then one verdict per goal: met, not met, or not measured (its program did not run, or failed).
//
//   bench_table --goals bench/goals.json [--json] RESULT.json...
//
// With --json the same goes to standard output as one JSON object, for tools. scripts/bench runs
// the programs and this.
#include <fmt/format.h>

#include <algorithm>
#include <boost/json.hpp>

#include "vorn/core/json_writer.hpp"
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace json = boost::json;

namespace {

// One figure the goals file asks for, and what the results say.
struct Figure {
  std::string section;
  std::string label;
  std::string program;
  std::string benchmark;  // its name, or the start of it up to a '/'
  std::string counter;    // a counter, or "real_time" / "cpu_time"
  std::string unit;
  double scale = 1;       // the counter times this is the figure (a fraction as a percentage)
  std::string goal;       // the goal it counts towards; empty: shown for information
  std::optional<double> atMost, atLeast;
  std::optional<double> value;
  std::string problem;    // why there is no value
  std::optional<bool> met() const {
    if (goal.empty() || !value) return std::nullopt;
    return (!atMost || *value <= *atMost) && (!atLeast || *value >= *atLeast);
  }
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}
std::optional<double> Number(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->to_number<double>();
}

// Seconds per `unit` of a benchmark's time unit, for times shown in another.
double UnitSeconds(std::string_view unit) {
  if (unit == "ns") return 1e-9;
  if (unit == "us" || unit == "µs") return 1e-6;
  if (unit == "ms") return 1e-3;
  if (unit == "s") return 1;
  return 0;
}

// The results of every program read, by program name (the file's stem).
struct Results {
  std::map<std::string, json::array> benchmarks;
  std::vector<double> loadAverages;
  std::string date;
  int cores = 0;
};

Results ReadResults(const std::vector<std::filesystem::path>& files) {
  Results results;
  for (const auto& file : files) {
    json::value document;
    try {
      document = json::parse(ReadFile(file));
    } catch (const std::exception& e) {
      fmt::print(stderr, "bench_table: {} is not a benchmark result ({}); its figures are not measured\n", file.string(), e.what());
      continue;
    }
    const json::object& root = document.as_object();
    if (const auto* context = root.if_contains("context"); context && context->is_object()) {
      const json::object& c = context->as_object();
      if (results.date.empty()) results.date = Text(c, "date");
      if (const auto cpus = Number(c, "num_cpus")) results.cores = static_cast<int>(*cpus);
      if (const auto* load = c.if_contains("load_avg"); load && load->is_array() && !load->as_array().empty())
        results.loadAverages.push_back(load->as_array()[0].to_number<double>());
    }
    if (const auto* list = root.if_contains("benchmarks"); list && list->is_array())
      results.benchmarks[file.stem().string()] = list->as_array();
  }
  return results;
}

void Measure(Figure& figure, const Results& results) {
  const auto program = results.benchmarks.find(figure.program);
  if (program == results.benchmarks.end()) {
    figure.problem = "not run";
    return;
  }
  for (const json::value& entry : program->second) {
    const json::object& b = entry.as_object();
    const std::string name = Text(b, "name");
    if (name != figure.benchmark && !name.starts_with(figure.benchmark + "/")) continue;
    if (const json::value* error = b.if_contains("error_occurred"); error && error->is_bool() && error->as_bool()) {
      figure.problem = Text(b, "error_message");
      return;
    }
    std::optional<double> value = Number(b, figure.counter);
    if (value && (figure.counter == "real_time" || figure.counter == "cpu_time")) {
      const double from = UnitSeconds(Text(b, "time_unit")), to = UnitSeconds(figure.unit);
      value = from > 0 && to > 0 ? std::optional(*value * from / to) : std::nullopt;
    }
    if (!value) {
      figure.problem = "no counter " + figure.counter;
      return;
    }
    figure.value = *value * figure.scale;
    return;
  }
  figure.problem = "no benchmark " + figure.benchmark;
}

std::vector<Figure> ReadGoals(const std::filesystem::path& file, std::vector<std::pair<std::string, std::string>>& goals) {
  const json::value document = json::parse(ReadFile(file));
  const json::object& root = document.as_object();
  for (const auto& [id, text] : root.at("goals").as_object()) goals.emplace_back(std::string(id), std::string(text.as_string()));
  std::vector<Figure> figures;
  for (const json::value& s : root.at("sections").as_array()) {
    const json::object& section = s.as_object();
    for (const json::value& f : section.at("figures").as_array()) {
      const json::object& o = f.as_object();
      Figure figure;
      figure.section = Text(section, "section");
      figure.label = Text(o, "figure");
      figure.program = Text(o, "program");
      figure.benchmark = Text(o, "benchmark");
      figure.counter = Text(o, "counter");
      figure.unit = Text(o, "unit");
      figure.scale = Number(o, "scale").value_or(1);
      figure.goal = Text(o, "goal");
      figure.atMost = Number(o, "at_most");
      figure.atLeast = Number(o, "at_least");
      const bool known = std::any_of(goals.begin(), goals.end(), [&](const auto& g) { return g.first == figure.goal; });
      if (!figure.goal.empty() && !known) throw std::runtime_error(fmt::format("{}: figure \"{}\" names no goal \"{}\"", file.string(), figure.label, figure.goal));
      figures.push_back(std::move(figure));
    }
  }
  return figures;
}

// Three significant digits, without an exponent for the values a table holds.
std::string Format(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e9) return fmt::format("{:.0f}", v);  // counts, limits
  const int digits = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
  return fmt::format("{:.{}f}", v, std::clamp(3 - digits, 0, 4));
}
std::string WithUnit(double v, const std::string& unit) {
  if (unit.empty()) return Format(v);
  return unit == "x" || unit == "%" ? Format(v) + unit : Format(v) + " " + unit;
}
std::string GoalText(const Figure& f) {
  if (f.goal.empty()) return "";
  if (f.atMost) return "≤ " + WithUnit(*f.atMost, f.unit);
  if (f.atLeast) return "≥ " + WithUnit(*f.atLeast, f.unit);
  return "";
}

// The verdict of one goal over its figures: met, not met (naming the failing ones) or not measured.
struct Verdict {
  std::string goal;
  std::optional<bool> met;
  std::vector<const Figure*> failing, missing;
};
std::vector<Verdict> Verdicts(const std::vector<std::pair<std::string, std::string>>& goals, const std::vector<Figure>& figures) {
  std::vector<Verdict> verdicts;
  for (const auto& [id, text] : goals) {
    Verdict v{text, true, {}, {}};
    for (const Figure& f : figures) {
      if (f.goal != id) continue;
      if (!f.value) v.missing.push_back(&f);
      else if (!*f.met()) v.failing.push_back(&f);
    }
    if (!v.failing.empty()) v.met = false;
    else if (!v.missing.empty()) v.met = std::nullopt;
    verdicts.push_back(std::move(v));
  }
  return verdicts;
}

void PrintTable(const std::vector<Figure>& figures, const std::vector<Verdict>& verdicts, const Results& results) {
  double load = 0;
  for (double l : results.loadAverages) load = std::max(load, l);
  fmt::print("Benchmarks of {}: {} cores, load average up to {} while they ran (the machine's other work; ratios\n"
             "are measured side by side in the same run, times are not)\n\n",
             results.date.empty() ? "(no date)" : results.date, results.cores, Format(load));
  size_t width = 0;
  for (const Figure& f : figures) width = std::max(width, f.label.size());
  std::string section;
  for (const Figure& f : figures) {
    if (f.section != section) {
      section = f.section;
      fmt::print("{}\n", section);
    }
    const std::string measured = f.value ? WithUnit(*f.value, f.unit) : f.problem;
    const auto met = f.met();
    fmt::print("  {:<{}}  {:>12}  {:<10}{}\n", f.label, width, measured, GoalText(f), met ? (*met ? "  met" : "  NOT MET") : "");
  }
  fmt::print("\nVerdicts\n");
  for (const Verdict& v : verdicts) {
    std::string detail;
    for (const Figure* f : v.failing) detail += fmt::format("{}{}: {}", detail.empty() ? "" : "; ", f->label, WithUnit(*f->value, f->unit));
    if (!v.met.has_value()) {
      // Each reason once: "not run" for all of a program's figures says it all.
      std::vector<std::string> problems;
      for (const Figure* f : v.missing)
        if (std::find(problems.begin(), problems.end(), f->problem) == problems.end()) problems.push_back(f->problem);
      for (const std::string& problem : problems) detail += (detail.empty() ? "" : "; ") + problem;
    }
    fmt::print("  {:<13}{}{}\n", v.met ? (*v.met ? "met" : "NOT MET") : "not measured", v.goal, detail.empty() ? "" : " (" + detail + ")");
  }
}

void PrintJson(const std::vector<Figure>& figures, const std::vector<Verdict>& verdicts, const Results& results) {
  json::object out;
  out["date"] = results.date;
  out["cores"] = results.cores;
  json::array loads;
  for (double l : results.loadAverages) loads.push_back(l);
  out["load_averages"] = std::move(loads);
  json::array list;
  for (const Figure& f : figures) {
    json::object o;
    o["section"] = f.section;
    o["figure"] = f.label;
    o["program"] = f.program;
    o["benchmark"] = f.benchmark;
    o["counter"] = f.counter;
    o["unit"] = f.unit;
    o["value"] = f.value ? json::value(*f.value) : json::value(nullptr);
    if (!f.problem.empty()) o["problem"] = f.problem;
    if (!f.goal.empty()) {
      o["goal"] = f.goal;
      if (f.atMost) o["at_most"] = *f.atMost;
      if (f.atLeast) o["at_least"] = *f.atLeast;
      const auto met = f.met();
      o["met"] = met ? json::value(*met) : json::value(nullptr);
    }
    list.push_back(std::move(o));
  }
  out["figures"] = std::move(list);
  json::array goals;
  for (const Verdict& v : verdicts) {
    json::object o;
    o["goal"] = v.goal;
    o["verdict"] = v.met ? (*v.met ? "met" : "not met") : "not measured";
    json::array failing;
    for (const Figure* f : v.failing) {
      json::object figure;
      figure["section"] = f->section;
      figure["figure"] = f->label;
      figure["value"] = *f->value;
      failing.push_back(std::move(figure));
    }
    o["failing"] = std::move(failing);
    goals.push_back(std::move(o));
  }
  out["goals"] = std::move(goals);
  fmt::print("{}\n", vorn::JsonText(out));
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path goalsFile;
  bool asJson = false;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") asJson = true;
    else if (arg == "--goals" && i + 1 < argc) goalsFile = argv[++i];
    else if (arg.starts_with("-")) {
      fmt::print(stderr, "usage: bench_table --goals GOALS.json [--json] RESULT.json...\n");
      return 2;
    } else files.emplace_back(arg);
  }
  if (goalsFile.empty()) {
    fmt::print(stderr, "bench_table: --goals GOALS.json is needed\n");
    return 2;
  }
  try {
    std::vector<std::pair<std::string, std::string>> goals;
    std::vector<Figure> figures = ReadGoals(goalsFile, goals);
    const Results results = ReadResults(files);
    for (Figure& f : figures) Measure(f, results);
    const std::vector<Verdict> verdicts = Verdicts(goals, figures);
    asJson ? PrintJson(figures, verdicts, results) : PrintTable(figures, verdicts, results);
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench_table: {}\n", e.what());
    return 1;
  }
  return 0;
}
