// Applying one value record to the snapshot: which fields and stamps move, and the raw sample.
#include <map>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "relay/described_record.hpp"
#include "relay/web_socket_client.hpp"

namespace vantrel {
namespace {

using Client = VantrelVornWebSocketClient;
using Fields = std::map<std::string, std::string>;
constexpr std::int64_t kNow = 5000;

std::string Show(const std::string& v) { return v; }
template <class T>
std::string Show(T v) {
  return fmt::format("{}", v);
}

// Every field set to a value no rule produces by accident, and every stamp to "long ago".
VantrelVornWebSocketSnapshot Before() {
  VantrelVornWebSocketSnapshot snapshot;
  relay::ForEachField<VantrelVornWebSocketSnapshot>([&](std::string_view name, auto member) {
    auto& field = snapshot.*member;
    using T = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<T, std::string>) {
      if (name == "serial") field = "S";
    } else if (name.ends_with("AtEpochMs")) {
      field = 1;
    } else {
      field = static_cast<T>(3);
    }
  });
  return snapshot;
}

Fields Changes(const VantrelVornWebSocketSnapshot& before, const VantrelVornWebSocketSnapshot& after) {
  Fields changes;
  relay::ForEachField<VantrelVornWebSocketSnapshot>([&](std::string_view name, auto member) {
    const std::string a = Show(before.*member);
    const std::string b = Show(after.*member);
    if (a != b) changes[std::string(name)] = b;
  });
  return changes;
}

std::string Describe(const std::optional<VantrelVornRawSample>& sample) {
  if (!sample) return "none";
  return fmt::format("t={} at={} bv={}{} bpheg={}{} gs={}", sample->sampleTimeMs, sample->receivedAtEpochMs,
                     sample->rawBvp, sample->hasBvp ? "" : "(old)", sample->bpheg, sample->hasBpheg ? "" : "(old)",
                     sample->rawGsr);
}

struct ApplyCase {
  const char* name;
  const char* value;  // one value record as JSON
  Fields changes;     // besides receivedAtEpochMs, which every applied record sets
  const char* sample;
};

class ApplyValueTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyValueTest, ChangesExactlyWhatTheRulesSay) {
  const ApplyCase& c = GetParam();
  const auto envelope = Client::ParseEnvelope(std::string(R"({"values":[)") + c.value + "]}");
  ASSERT_TRUE(envelope && envelope->values && envelope->values->size() == 1);
  const VantrelVornWebSocketSnapshot before = Before();
  VantrelVornWebSocketSnapshot after = before;
  const auto sample = Client::ApplyValue(after, &*envelope->values->front(), kNow);
  Fields expected = c.changes;
  expected["receivedAtEpochMs"] = Show(kNow);
  EXPECT_EQ(Changes(before, after), expected);
  EXPECT_EQ(Describe(sample), c.sample);
}

const std::string kNowText = Show(kNow);

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyValueTest,
    ::testing::Values(
        ApplyCase{"OnlySampleTime", R"({"tmr":"123"})", {{"sampleTimeMs", "123"}}, "none"},
        ApplyCase{"BadSampleTimeKeepsTheOld", R"({"tmr":"12.5","l_po_e":"1"})", {}, "none"},
        ApplyCase{"OnlyDependentMembers", R"({"rm_e":"48.2","sd_e":"61","n50_e":"4"})", {}, "none"},
        ApplyCase{"OxygenInRange", R"({"re":"97.5"})",
                  {{"lastJsonType", "raw"}, {"aiHrvOxygenPercent", "97.5"}, {"aiHrvOxygenReceivedAtEpochMs", kNowText}},
                  "none"},
        ApplyCase{"OxygenAboveHundredIsRespiration", R"({"re":"150"})",
                  {{"lastJsonType", "raw"},
                   {"aiHrvOxygenPercent", "0"},
                   {"aiHrvOxygenReceivedAtEpochMs", kNowText},
                   {"rawRespiration", "150"}},
                  "none"},
        ApplyCase{"OxygenZeroStillStamps", R"({"re":"0"})",
                  {{"lastJsonType", "raw"},
                   {"aiHrvOxygenPercent", "0"},
                   {"aiHrvOxygenReceivedAtEpochMs", kNowText},
                   {"rawRespiration", "0"}},
                  "none"},
        ApplyCase{"PerfusionInFirst", R"({"pr":"5000"})",
                  {{"lastJsonType", "raw"}, {"aiHrvPiPercent", "5"}, {"aiHrvPiReceivedAtEpochMs", kNowText},
                   {"pressure", "5000"}},
                  "none"},
        ApplyCase{"PerfusionInSecond", R"({"pr2":"2500"})",
                  {{"lastJsonType", "raw"}, {"aiHrvPiPercent", "2.5"}, {"aiHrvPiReceivedAtEpochMs", kNowText},
                   {"pressure2", "2500"}},
                  "none"},
        ApplyCase{"PerfusionInBothIsNone", R"({"pr":"5000","pr2":"3000"})",
                  {{"lastJsonType", "raw"},
                   {"aiHrvPiPercent", "0"},
                   {"aiHrvPiReceivedAtEpochMs", kNowText},
                   {"pressure", "5000"},
                   {"pressure2", "3000"}},
                  "none"},
        ApplyCase{"PerfusionBothZero", R"({"pr":"0","pr2":"0"})",
                  {{"lastJsonType", "raw"},
                   {"aiHrvPiPercent", "0"},
                   {"aiHrvPiReceivedAtEpochMs", kNowText},
                   {"pressure", "0"},
                   {"pressure2", "0"}},
                  "none"},
        ApplyCase{"PerfusionWithALetter", R"({"pr":"4000","pr2":"x"})",
                  {{"lastJsonType", "raw"}, {"aiHrvPiPercent", "0"}, {"aiHrvPiReceivedAtEpochMs", kNowText},
                   {"pressure", "4000"}},
                  "none"},
        ApplyCase{"SkinResponseLettersKeepTheValueButStamp", R"({"gs":"abc"})",
                  {{"lastJsonType", "raw"}, {"rawGsrReceivedAtEpochMs", kNowText}},
                  "t=3 at=5000 bv=3(old) bpheg=3(old) gs=3"},
        ApplyCase{"PulseThatIsNoIntegerYieldsNoSample", R"({"bv":"1.5"})", {{"lastJsonType", "raw"}}, "none"},
        ApplyCase{"FullRawSample", R"({"tmr":"77","bv":"-12","bpH":"57","gs":"412"})",
                  {{"lastJsonType", "raw"},
                   {"sampleTimeMs", "77"},
                   {"rawBvp", "-12"},
                   {"rawBvpReceivedAtEpochMs", kNowText},
                   {"bpheg", "57"},
                   {"bphegReceivedAtEpochMs", kNowText},
                   {"rawGsr", "412"},
                   {"rawGsrReceivedAtEpochMs", kNowText}},
                  "t=77 at=5000 bv=-12 bpheg=57 gs=412"},
        ApplyCase{"FocusAloneKeepsTheOldPulseInTheSample", R"({"bpH":" 60 "})",
                  {{"lastJsonType", "raw"}, {"bpheg", "60"}, {"bphegReceivedAtEpochMs", kNowText}},
                  "t=3 at=5000 bv=3(old) bpheg=60 gs=3"},
        ApplyCase{"OtherRawMembers",
                  R"({"re2":"5","tmp":"3350","pr3":"7","co2":"38","rs1":"900","rs2":"901","sp2":"97","mm":"90"})",
                  {{"lastJsonType", "raw"},
                   {"rawRespirationAux", "5"},
                   {"rawTemperature", "3350"},
                   {"pressure3", "7"},
                   {"co2", "38"},
                   {"resistance1", "900"},
                   {"resistance2", "901"},
                   {"spo2", "97"},
                   {"mmHg", "90"}},
                  "none"},
        ApplyCase{"PulseAndHeartRateEndAsIbiHrv", R"({"bv":"100","hr":"72"})",
                  {{"lastJsonType", "ibi_hrv"},
                   {"rawBvp", "100"},
                   {"rawBvpReceivedAtEpochMs", kNowText},
                   {"heartRate", "72"},
                   {"heartRateReceivedAtEpochMs", kNowText}},
                  "t=3 at=5000 bv=100 bpheg=3(old) gs=3"},
        ApplyCase{"HeartRateThatIsNoIntegerStillRunsTheGroup", R"({"hr":"72.0"})", {{"lastJsonType", "ibi_hrv"}},
                  "none"},
        ApplyCase{"RatioNotANumberIsRejectedWhilePowersTakeIt", R"({"l_d_hf_p_e":"NaN","h_p_e":"NaN"})",
                  {{"lastJsonType", "ibi_hrv"}, {"hfPeakEpoch", "nan"}}, "none"},
        ApplyCase{"GroupSeparatorsOnlyForPowers", R"({"l_d_hf_p_t":"1,234.5","h_p_e":"1,234.5"})",
                  {{"lastJsonType", "ibi_hrv"}, {"hfPeakEpoch", "1234.5"}}, "none"},
        ApplyCase{"RatiosStampOnlyWhenParsed", R"({"l_d_hf_p_e":"2.41","l_d_hf_p_t":"1.87"})",
                  {{"lastJsonType", "ibi_hrv"},
                   {"lfDivHfEpoch", "2.41"},
                   {"lfHfEpochReceivedAtEpochMs", kNowText},
                   {"lfDivHfTotal", "1.87"},
                   {"lfHfTotalReceivedAtEpochMs", kNowText}},
                  "none"},
        ApplyCase{"IbiHrvMembers",
                  R"({"t1":"830","t2":"845","t3":"812","t4":"861","s":"98","p1":"60","p1_d":"1","p1_p":"35",
                      "p2":"42","v":"1","h_p_t":"0.24","h_po_e":"612.5","h_p_nu_e":"29.5","h_p_nu_t":"34.75",
                      "h_p_p_e":"21.25","h_p_p_t":"25.5","l_p_e":"1476","l_p_t":"1241.5","l_p_nu_e":"70.5",
                      "l_p_nu_t":"65.25","l_p_p_e":"51","l_p_p_t":"47","m_r_e":"833.5","m_r_t":"845.25",
                      "n50_e":"31","n50_t":"422","rm_e":"48.25","rm_t":"44.5","sd_e":"61.5","sd_t":"58.25",
                      "v_p_e":"802.5","v_p_t":"733","v_p_p_e":"27.5","sp2":"96","l_po_e":"0.1"})",
                  {{"lastJsonType", "ibi_hrv"},   {"t1", "830"},
                   {"t2", "845"},                 {"t3", "812"},
                   {"t4", "861"},                 {"s", "98"},
                   {"p1", "60"},                  {"p1Direction", "1"},
                   {"p1Power", "35"},             {"p2", "42"},
                   {"v", "1"},                    {"hfPeakTotal", "0.24"},
                   {"hfPowerEpoch", "612.5"},     {"hfPowerNormalizedEpoch", "29.5"},
                   {"hfPowerNormalizedTotal", "34.75"}, {"hfPowerPercentEpoch", "21.25"},
                   {"hfPowerPercentTotal", "25.5"}, {"lfPowerEpoch", "1476"},
                   {"lfPowerTotal", "1241.5"},    {"lfPowerNormalizedEpoch", "70.5"},
                   {"lfPowerNormalizedTotal", "65.25"}, {"lfPowerPercentEpoch", "51"},
                   {"lfPowerPercentTotal", "47"}, {"meanRrEpoch", "833.5"},
                   {"meanRrTotal", "845.25"},     {"nn50Epoch", "31"},
                   {"n50Total", "422"},           {"rmssdEpoch", "48.25"},
                   {"rmssdTotal", "44.5"},        {"sdnnEpoch", "61.5"},
                   {"sdnnTotal", "58.25"},        {"vlfPowerEpoch", "802.5"},
                   {"vlfPowerTotal", "733"},      {"vlfPowerPercentEpoch", "27.5"},
                   {"spo2", "96"}},
                  "none"},
        ApplyCase{"BareJsonNumbersReadAsTheirText", R"({"bv":2311,"re":97.50,"hr":71})",
                  {{"lastJsonType", "ibi_hrv"},
                   {"rawBvp", "2311"},
                   {"rawBvpReceivedAtEpochMs", kNowText},
                   {"aiHrvOxygenPercent", "97.5"},
                   {"aiHrvOxygenReceivedAtEpochMs", kNowText},
                   {"heartRate", "71"},
                   {"heartRateReceivedAtEpochMs", kNowText}},
                  "t=3 at=5000 bv=2311 bpheg=3(old) gs=3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyValueCoreTest, NullRecordChangesNothing) {
  VantrelVornWebSocketSnapshot snapshot = Before();
  EXPECT_FALSE(Client::ApplyValueCore(snapshot, nullptr, kNow, true));
  EXPECT_TRUE(Changes(Before(), snapshot).empty());
}

TEST(ApplyValueCoreTest, CaptureOffYieldsNoSampleButAppliesTheSame) {
  const auto envelope = Client::ParseEnvelope(R"({"values":[{"bv":"5","gs":"6","bpH":"7"}]})");
  VantrelVornWebSocketSnapshot on = Before();
  VantrelVornWebSocketSnapshot off = Before();
  EXPECT_TRUE(Client::ApplyValueCore(on, &*envelope->values->front(), kNow, true));
  EXPECT_FALSE(Client::ApplyValueCore(off, &*envelope->values->front(), kNow, false));
  EXPECT_TRUE(Changes(on, off).empty());
}

}  // namespace
}  // namespace vantrel
