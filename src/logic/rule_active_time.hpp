#pragma once
// How long each biofeedback rule has been the active one, for the end-of-run summary.
#include <array>
#include <string>
#include <string_view>

namespace vantrel::pico {

class RuleActiveTime {
 public:
  // `rule` is one of the rule engine's identifiers; anything else is not counted.
  void Add(std::string_view rule, double seconds);
  // 0 for a rule that was never active.
  double Seconds(std::string_view rule) const;
  // "calm_expansion 12.40 s, stress_support 8.00 s, regulated_transition 20.13 s"; the idle
  // fallback only when it occurred.
  std::string Summary() const;

 private:
  struct Entry {
    std::string_view rule;
    double seconds;
  };
  std::array<Entry, 4> entries_ = MakeEntries();
  static std::array<Entry, 4> MakeEntries();
};

}  // namespace vantrel::pico
