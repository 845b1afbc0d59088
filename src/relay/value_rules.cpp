// The message format operations of the relay client: reading an envelope, the number rules,
// and applying one value record to the snapshot.
#include <array>
#include <limits>

#include "relay/apply_value.hpp"
#include "relay/locale_integer.hpp"
#include "relay/described_record.hpp"
#include "relay/number_rules.hpp"
#include "relay/text_rules.hpp"
#include "relay/web_socket_client.hpp"

namespace vantrel {
namespace {

using Client = VantrelVornWebSocketClient;

// Forced inline: the compiler would call it for each of the dozens of members tested, most of
// them absent, which the empty test alone settles.
[[gnu::always_inline]] inline bool Present(std::string_view text) { return !text.empty() && !relay::IsBlank(text); }

// HasAny over members in place, without gathering their texts into a list first.
template <class... Texts>
bool AnyPresent(const Texts&... texts) {
  // The fold stops at the first text that is not blank, so later members are not tested once one
  // is found.
  return (Present(texts) || ...);
}

// An absent member leaves at the first test, without a call.
std::int32_t IntOr(std::string_view text, std::int32_t fallback) {
  return text.empty() ? fallback : Client::ParseInt(text, fallback);
}
double DoubleOr(std::string_view text, double fallback) {
  return text.empty() ? fallback : Client::ParseDouble(text, fallback);
}

// Leaves `out` untouched for an empty text. Up to nine bare digits are read here, without fetching
// the current locale's rule; anything else goes to that rule whole.
bool TryLocaleInteger(std::string_view text, std::int32_t& out) {
  if (text.empty()) return false;
  // Bare digits read the same in every locale; only signs and spaces need the locale.
  if (text.size() <= 9) {
    // Nine digits give at most 999999999, below the int32 limit of 2147483647, so this sum cannot
    // overflow. Raising the length limit to ten would break that.
    std::int32_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && relay::detail::IsDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
    // Only a text made of digits throughout is accepted here: "072" gives 72, while "-12" stops at
    // the sign with `i` at 0 and falls through to the locale rule.
    if (i == text.size()) {
      out = value;
      return true;
    }
  }
  return relay::LocaleIntegerRule::Current().TryParse(text, out);
}

// The rules read a value record whether it owns its texts or views a message.
template <class Value>
void ApplyRawGroup(VantrelVornWebSocketSnapshot& snapshot, const Value& value, std::int64_t now, bool capture,
                   std::optional<VantrelVornRawSample>& sample) {
  relay::AssignIfChanged(snapshot.lastJsonType, "raw");
  std::int32_t bvp = 0;
  std::int32_t bpheg = 0;
  // Both flags are kept because they serve twice: they decide whether value and stamp move, and
  // later whether a raw sample is made and what it is marked with. A text that fails to parse
  // leaves the old value and its old stamp.
  const bool hasBvp = TryLocaleInteger(value.bv, bvp);
  const bool hasBpheg = TryLocaleInteger(value.bpH, bpheg);
  if (hasBvp) {
    snapshot.rawBvpReceivedAtEpochMs = now;
    snapshot.rawBvp = bvp;
  }
  if (hasBpheg) {
    snapshot.bphegReceivedAtEpochMs = now;
    snapshot.bpheg = bpheg;
  }
  // Unlike the two channels above, this one counts as received as soon as its text is not blank.
  // An unreadable text keeps the old number but still moves the stamp and still allows a sample.
  const bool hasGsr = Present(value.gs);
  if (hasGsr) {
    snapshot.rawGsr = Client::ParseInt(value.gs, snapshot.rawGsr);
    snapshot.rawGsrReceivedAtEpochMs = now;
  }
  // A non-blank text always moves the stamp, and a number outside (0, 100] is stored as 0 rather
  // than keeping the last reading: "97.5" stores 97.5, "0" and "100.5" both store 0. The same
  // member is read again below as raw respiration.
  if (Present(value.re)) {
    double oxygen = 0;
    const bool valid = Client::TryDisplayNumber(value.re, oxygen) && oxygen > 0 && oxygen <= 100;
    snapshot.aiHrvOxygenPercent = valid ? oxygen : 0;
    snapshot.aiHrvOxygenReceivedAtEpochMs = now;
  }
  // Either member is enough to refresh the stamp. When the pair yields no percentage, 0 replaces
  // the previous one, so an old reading never carries a new stamp. Both texts also feed the
  // pressure fields below.
  if (Present(value.pr) || Present(value.pr2)) {
    double percent = 0;
    snapshot.aiHrvPiPercent = Client::TryAiHrvPiPercent(value.pr, value.pr2, percent) ? percent : 0;
    snapshot.aiHrvPiReceivedAtEpochMs = now;
  }
  // From here on the fields have no stamps of their own: an absent or unreadable member simply
  // keeps the value from an earlier record.
  snapshot.rawRespiration = IntOr(value.re, snapshot.rawRespiration);
  snapshot.rawRespirationAux = IntOr(value.re2, snapshot.rawRespirationAux);
  snapshot.rawTemperature = IntOr(value.tmp, snapshot.rawTemperature);
  snapshot.pressure = IntOr(value.pr, snapshot.pressure);
  snapshot.pressure2 = IntOr(value.pr2, snapshot.pressure2);
  snapshot.pressure3 = IntOr(value.pr3, snapshot.pressure3);
  snapshot.co2 = IntOr(value.co2, snapshot.co2);
  snapshot.spo2 = IntOr(value.sp2, snapshot.spo2);
  snapshot.mmHg = IntOr(value.mm, snapshot.mmHg);
  snapshot.resistance1 = IntOr(value.rs1, snapshot.resistance1);
  snapshot.resistance2 = IntOr(value.rs2, snapshot.resistance2);

  // Only these three channels make a sample; a record with just respiration or pressure updates
  // the snapshot and yields none.
  if (capture && (hasBvp || hasBpheg || hasGsr)) {
    // Filled where it is kept: a copy of a record just written field by field stalls.
    VantrelVornRawSample& raw = sample.emplace();
    // ApplyValueRecord has already stored this record's time, so the sample gets the new one, or
    // the previous one if the record had none.
    raw.sampleTimeMs = snapshot.sampleTimeMs;
    raw.receivedAtEpochMs = now;
    // Values come from the snapshot, not from the record, so a channel missing here repeats its
    // last known value. The two flags tell a fresh reading from a repeated one.
    raw.rawBvp = snapshot.rawBvp;
    raw.bpheg = snapshot.bpheg;
    raw.hasBvp = hasBvp;
    raw.hasBpheg = hasBpheg;
    raw.rawGsr = snapshot.rawGsr;
  }
}

// Runs after the raw group, so a record that feeds both groups ends with "ibi_hrv" as its last
// type. Only heart rate and the two ratios have stamps here; the other members follow the
// keep-the-old-value rule.
template <class Value>
void ApplyIbiHrvGroup(VantrelVornWebSocketSnapshot& snapshot, const Value& value, std::int64_t now) {
  relay::AssignIfChanged(snapshot.lastJsonType, "ibi_hrv");
  if (std::int32_t heartRate = 0; TryLocaleInteger(value.hr, heartRate)) {
    snapshot.heartRateReceivedAtEpochMs = now;
    snapshot.heartRate = heartRate;
  }
  snapshot.t1 = IntOr(value.t1, snapshot.t1);
  snapshot.t2 = IntOr(value.t2, snapshot.t2);
  snapshot.t3 = IntOr(value.t3, snapshot.t3);
  snapshot.t4 = IntOr(value.t4, snapshot.t4);
  snapshot.s = IntOr(value.s, snapshot.s);
  snapshot.p1 = IntOr(value.p1, snapshot.p1);
  snapshot.p1Direction = IntOr(value.p1_d, snapshot.p1Direction);
  snapshot.p1Power = IntOr(value.p1_p, snapshot.p1Power);
  snapshot.p2 = IntOr(value.p2, snapshot.p2);
  snapshot.v = IntOr(value.v, snapshot.v);

  snapshot.hfPeakEpoch = DoubleOr(value.h_p_e, snapshot.hfPeakEpoch);
  snapshot.hfPeakTotal = DoubleOr(value.h_p_t, snapshot.hfPeakTotal);
  snapshot.hfPowerEpoch = DoubleOr(value.h_po_e, snapshot.hfPowerEpoch);
  snapshot.hfPowerNormalizedEpoch = DoubleOr(value.h_p_nu_e, snapshot.hfPowerNormalizedEpoch);
  snapshot.hfPowerNormalizedTotal = DoubleOr(value.h_p_nu_t, snapshot.hfPowerNormalizedTotal);
  snapshot.hfPowerPercentEpoch = DoubleOr(value.h_p_p_e, snapshot.hfPowerPercentEpoch);
  snapshot.hfPowerPercentTotal = DoubleOr(value.h_p_p_t, snapshot.hfPowerPercentTotal);
  snapshot.lfPowerEpoch = DoubleOr(value.l_p_e, snapshot.lfPowerEpoch);
  snapshot.lfPowerTotal = DoubleOr(value.l_p_t, snapshot.lfPowerTotal);
  snapshot.lfPowerNormalizedEpoch = DoubleOr(value.l_p_nu_e, snapshot.lfPowerNormalizedEpoch);
  snapshot.lfPowerNormalizedTotal = DoubleOr(value.l_p_nu_t, snapshot.lfPowerNormalizedTotal);
  snapshot.lfPowerPercentEpoch = DoubleOr(value.l_p_p_e, snapshot.lfPowerPercentEpoch);
  snapshot.lfPowerPercentTotal = DoubleOr(value.l_p_p_t, snapshot.lfPowerPercentTotal);
  snapshot.vlfPowerPercentEpoch = DoubleOr(value.v_p_p_e, snapshot.vlfPowerPercentEpoch);
  snapshot.vlfPowerEpoch = DoubleOr(value.v_p_e, snapshot.vlfPowerEpoch);
  snapshot.vlfPowerTotal = DoubleOr(value.v_p_t, snapshot.vlfPowerTotal);

  // The ratio is parsed into a local first, so a failed read changes neither the value nor its
  // stamp, unlike the oxygen and percentage fields of the raw group, which fall to 0.
  if (double ratio = 0; Client::TryDisplayNumber(value.l_d_hf_p_e, ratio)) {
    snapshot.lfHfEpochReceivedAtEpochMs = now;
    snapshot.lfDivHfEpoch = ratio;
  }
  if (double ratio = 0; Client::TryDisplayNumber(value.l_d_hf_p_t, ratio)) {
    snapshot.lfHfTotalReceivedAtEpochMs = now;
    snapshot.lfDivHfTotal = ratio;
  }

  snapshot.meanRrEpoch = DoubleOr(value.m_r_e, snapshot.meanRrEpoch);
  snapshot.meanRrTotal = DoubleOr(value.m_r_t, snapshot.meanRrTotal);
  snapshot.rmssdEpoch = DoubleOr(value.rm_e, snapshot.rmssdEpoch);
  snapshot.rmssdTotal = DoubleOr(value.rm_t, snapshot.rmssdTotal);
  snapshot.sdnnEpoch = DoubleOr(value.sd_e, snapshot.sdnnEpoch);
  snapshot.sdnnTotal = DoubleOr(value.sd_t, snapshot.sdnnTotal);
  snapshot.nn50Epoch = IntOr(value.n50_e, snapshot.nn50Epoch);
  snapshot.n50Total = DoubleOr(value.n50_t, snapshot.n50Total);
  // The raw group reads this member by the same rule, so when both groups run the second read
  // gives the same number.
  snapshot.spo2 = IntOr(value.sp2, snapshot.spo2);
}

}  // namespace

namespace relay {

// Applies one record: the receive stamp and sample time first, then each group whose members are
// present. A record may feed both groups, one or neither; even with neither, the receive stamp
// moves, which is what the message age is measured from.
template <class Value>
std::optional<VantrelVornRawSample> ApplyValueRecord(VantrelVornWebSocketSnapshot& snapshot, const Value& value,
                                                     std::int64_t nowMs, bool captureGraphHistory) {
  std::optional<VantrelVornRawSample> sample;
  snapshot.receivedAtEpochMs = nowMs;
  // Must come before the raw group, which copies this time into its sample. An absent or
  // unreadable time keeps the previous one.
  snapshot.sampleTimeMs = Client::ParseLong(value.tmr, snapshot.sampleTimeMs);
  // This list names every member ApplyRawGroup reads. A member added to the group must be added
  // here too, or a record carrying it alone would be skipped.
  if (AnyPresent(value.bv, value.gs, value.re, value.re2, value.tmp, value.bpH, value.pr, value.pr2, value.pr3,
                 value.co2, value.rs1, value.rs2, value.sp2, value.mm))
    ApplyRawGroup(snapshot, value, nowMs, captureGraphHistory, sample);
  // This list is narrower than what the group reads: the power, RR, RMSSD, SDNN and NN50 members
  // are taken only when at least one member named here is present as well.
  if (AnyPresent(value.l_d_hf_p_e, value.l_d_hf_p_t, value.hr, value.t1, value.t2, value.t3, value.t4, value.s,
                 value.p1, value.p1_d, value.p1_p, value.p2, value.v))
    ApplyIbiHrvGroup(snapshot, value, nowMs);
  return sample;
}

// The template's body lives in this file, so other files can link only to the instantiations made
// here. A further record type needs its own line.
template std::optional<VantrelVornRawSample> ApplyValueRecord(VantrelVornWebSocketSnapshot&,
                                                              const VantrelVornWebSocketValue&, std::int64_t, bool);
template std::optional<VantrelVornRawSample> ApplyValueRecord(VantrelVornWebSocketSnapshot&, const ValueView&,
                                                              std::int64_t, bool);

}  // namespace relay

// The view's members in declared order, to copy a view into a record field by field.
constexpr auto kViewMembers = [] {
  std::array<std::string_view relay::ValueView::*, relay::kValueFieldCount> members{};
  std::size_t i = 0;
  relay::ForEachField<relay::ValueView>([&](std::string_view, auto member) { members[i++] = member; });
  return members;
}();

std::optional<VantrelVornWebSocketEnvelope> Client::ParseEnvelope(std::string_view payload) {
  relay::EnvelopeReader reader;
  relay::EnvelopeView view;
  if (!reader.Read(payload, view)) return std::nullopt;
  VantrelVornWebSocketEnvelope envelope;
  envelope.err = view.err;
  envelope.err_msg = view.err_msg;
  envelope.srl = view.srl;
  // A message without values leaves the optional empty, while an empty list still creates an empty
  // vector, so callers can tell the two apart.
  if (view.hasValues) {
    auto& values = envelope.values.emplace();
    values.reserve(view.values.size());
    for (const auto& element : view.values) {
      // The slot is added before the null test, so a null element stays as an empty optional and
      // later records keep their positions.
      auto& record = values.emplace_back();
      if (!element) continue;
      record.emplace();
      std::size_t i = 0;
      // Members are paired by position, not by name: `i` walks the view's members while the
      // record's are visited. Both types must declare the same fields in the same order; since
      // they are all texts, a swap would compile and silently mix up values.
      relay::ForEachField<VantrelVornWebSocketValue>([&](std::string_view, auto member) { (*record).*member = (*element).*kViewMembers[i++]; });
    }
  }
  return envelope;
}

std::optional<VantrelVornRawSample> Client::ApplyValueCore(VantrelVornWebSocketSnapshot& snapshot,
                                                           const VantrelVornWebSocketValue* value, std::int64_t nowMs,
                                                           bool captureGraphHistory) {
  // A null record returns before anything is written, so even the receive stamp stays as it was.
  return value ? relay::ApplyValueRecord(snapshot, *value, nowMs, captureGraphHistory) : std::nullopt;
}

std::optional<VantrelVornRawSample> Client::ApplyValue(VantrelVornWebSocketSnapshot& snapshot,
                                                       const VantrelVornWebSocketValue* value, std::int64_t nowMs) {
  return ApplyValueCore(snapshot, value, nowMs, true);
}

bool Client::HasAny(std::initializer_list<std::string_view> values) {
  for (const std::string_view value : values)
    if (!relay::IsBlank(value)) return true;
  return false;
}

// Most members of a value are absent: those leave at the first test.
std::int32_t Client::ParseInt(std::string_view value, std::int32_t fallback) {
  // The int32 limits are handed to the integer rule, which is what lets the wider result be
  // narrowed without loss. A text the rule refuses gives the fallback.
  if (value.empty()) return fallback;
  std::int64_t parsed = 0;
  return relay::TryParseInvariantInteger(value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), parsed)
             ? static_cast<std::int32_t>(parsed)
             : fallback;
}

std::int64_t Client::ParseLong(std::string_view value, std::int64_t fallback) {
  if (value.empty()) return fallback;
  std::int64_t parsed = 0;
  return relay::TryParseInvariantInteger(value, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max(), parsed)
             ? parsed
             : fallback;
}

double Client::ParseDouble(std::string_view value, double fallback) {
  if (value.empty()) return fallback;
  double parsed = 0;
  return relay::TryParseInvariantDouble(value, true, parsed) ? parsed : fallback;
}

bool Client::TryDisplayNumber(std::string_view text, double& number) {
  return !text.empty() && relay::TryParseDisplayNumber(text, number);
}

// Exactly one of the two numbers may be positive, and that one is divided by 1000. "2500" with a
// blank or "0" gives 2.5; "2500" with "1200" is refused, as are two zeros and any negative number.
bool Client::TryAiHrvPiPercent(std::string_view first, std::string_view second, double& percent) {
  // Cleared first, so each refusal below leaves 0 in `percent`.
  percent = 0;
  double a = 0;
  double b = 0;
  // A blank text counts as 0 and is not an error, but a text that is present and unreadable
  // refuses the whole pair.
  if (!relay::IsBlank(first) && !TryDisplayNumber(first, a)) return false;
  if (!relay::IsBlank(second) && !TryDisplayNumber(second, b)) return false;
  if (a < 0 || b < 0 || (a > 0 && b > 0) || (a == 0 && b == 0)) return false;
  percent = (a > 0 ? a : b) / 1000;
  return true;
}

VantrelVornWebSocketSnapshot Client::CloneSnapshot(const VantrelVornWebSocketSnapshot& source) { return source; }

std::string Client::BuildPayloadPreview(std::string_view payload) {
  std::string preview;
  relay::AssignPayloadPreview(payload, preview);
  return preview;
}

}  // namespace vantrel
