#include "logic/rule_active_time.hpp"

#include <iterator>

#include <fmt/format.h>

#include "logic/biofeedback_reaction_state.hpp"

namespace vantrel::pico {

namespace rules = quest::logic::rules;

std::array<RuleActiveTime::Entry, 4> RuleActiveTime::MakeEntries() {
  return {Entry{rules::kCalmExpansion, 0}, Entry{rules::kStressSupport, 0}, Entry{rules::kRegulatedTransition, 0},
          Entry{rules::kIdleDefault, 0}};
}

void RuleActiveTime::Add(std::string_view rule, double seconds) {
  for (Entry& e : entries_)
    if (e.rule == rule) e.seconds += seconds;
}

double RuleActiveTime::Seconds(std::string_view rule) const {
  for (const Entry& e : entries_)
    if (e.rule == rule) return e.seconds;
  return 0;
}

std::string RuleActiveTime::Summary() const {
  std::string out;
  for (const Entry& e : entries_) {
    if (e.rule == rules::kIdleDefault && e.seconds == 0) continue;
    if (!out.empty()) out += ", ";
    fmt::format_to(std::back_inserter(out), "{} {:.2f} s", e.rule, e.seconds);
  }
  return out;
}

}  // namespace vantrel::pico
