#pragma once
// The plain records a relay message is read into and the latest-signal state built from it.
// Field names are the JSON member names, so they are spelled as the relay spells them. Each
// record is described (Boost.Describe) beside it: the message reader and the tools that print
// records find its members through that description, and the checks below each record refuse
// a member the description leaves out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe/class.hpp>

#include "relay/described_record.hpp"

namespace vantrel {

namespace relay {

// The value record's members in two described parts, as one description holds at most 52:
// the sample time and the raw group's members, then the heart-rate and HRV members.
template <class Text>
struct ValueRawMembers {
  Text tmr;
  Text bv;
  Text gs;
  Text re;
  Text re2;
  Text tmp;
  Text bpH;
  Text pr;
  Text pr2;
  Text pr3;
  Text co2;
  Text sp2;
  Text mm;
  Text rs1;
  Text rs2;

  BOOST_DESCRIBE_CLASS(ValueRawMembers, (), (tmr, bv, gs, re, re2, tmp, bpH, pr, pr2, pr3, co2, sp2, mm, rs1,
                                             rs2), (), ())
};

template <class Text>
struct ValueHrvMembers {
  Text hr;
  Text t1;
  Text t2;
  Text t3;
  Text t4;
  Text s;
  Text p1;
  Text p1_d;
  Text p1_p;
  Text p2;
  Text v;
  Text h_p_e;
  Text h_p_t;
  Text h_po_e;
  Text h_p_nu_e;
  Text h_p_nu_t;
  Text h_p_p_e;
  Text h_p_p_t;
  Text l_d_hf_p_e;
  Text l_d_hf_p_t;
  Text l_p_e;
  Text l_p_t;
  Text l_po_e;
  Text l_p_nu_e;
  Text l_p_nu_t;
  Text l_p_p_e;
  Text l_p_p_t;
  Text m_r_e;
  Text m_r_t;
  Text n50_e;
  Text n50_t;
  Text rm_e;
  Text rm_t;
  Text sd_e;
  Text sd_t;
  Text v_p_e;
  Text v_p_t;
  Text v_p_p_e;

  BOOST_DESCRIBE_CLASS(ValueHrvMembers, (), (hr, t1, t2, t3, t4, s, p1, p1_d, p1_p, p2, v, h_p_e, h_p_t,
                                             h_po_e, h_p_nu_e, h_p_nu_t, h_p_p_e, h_p_p_t, l_d_hf_p_e,
                                             l_d_hf_p_t, l_p_e, l_p_t, l_po_e, l_p_nu_e, l_p_nu_t, l_p_p_e,
                                             l_p_p_t, m_r_e, m_r_t, n50_e, n50_t, rm_e, rm_t, sd_e, sd_t,
                                             v_p_e, v_p_t, v_p_p_e), (), ())
};

}  // namespace relay

// One element of a message's "values" array. Every member is text; absent, null and blank read
// the same, so an empty text stands for all three. The record owns its texts (`Text` =
// std::string); the message reader's zero-copy view of a message uses the same shape with
// std::string_view. Its members are declared in its parts only.
template <class Text>
struct BasicWebSocketValue : relay::ValueRawMembers<Text>, relay::ValueHrvMembers<Text> {
  BOOST_DESCRIBE_CLASS(BasicWebSocketValue, (relay::ValueRawMembers<Text>, relay::ValueHrvMembers<Text>), (), (), ())
};
using VantrelVornWebSocketValue = BasicWebSocketValue<std::string>;
static_assert(relay::kDescribesEveryMember<VantrelVornWebSocketValue, relay::ValueRawMembers<std::string>,
                                           relay::ValueHrvMembers<std::string>>);
static_assert(relay::kDescribesEveryMember<BasicWebSocketValue<std::string_view>,
                                           relay::ValueRawMembers<std::string_view>,
                                           relay::ValueHrvMembers<std::string_view>>);
namespace relay {
inline constexpr std::size_t kValueFieldCount = kDescribedMemberCount<VantrelVornWebSocketValue>;
}  // namespace relay

// The top-level object of one relay message. A JSON null element of `values` is kept as an
// empty optional (it is skipped when applied); a message without the array has no `values`.
struct VantrelVornWebSocketEnvelope {
  std::string err;
  std::string err_msg;
  std::string srl;
  std::optional<std::vector<std::optional<VantrelVornWebSocketValue>>> values;
};

namespace relay {

// The snapshot's fields in two described parts (one description holds at most 52): the serial,
// the sample time and the raw group's signals; then the heart and HRV values, the perfusion and
// oxygen estimates, the receive stamps and the value type.
struct SnapshotRawFields {
  std::string serial;
  std::int64_t sampleTimeMs = 0;
  std::int32_t rawBvp = 0;
  std::int32_t rawGsr = 0;
  std::int32_t rawRespiration = 0;
  std::int32_t rawRespirationAux = 0;
  std::int32_t rawTemperature = 0;
  std::int32_t bpheg = 0;
  std::int32_t pressure = 0;
  std::int32_t pressure2 = 0;
  std::int32_t pressure3 = 0;
  std::int32_t co2 = 0;
  std::int32_t spo2 = 0;
  std::int32_t mmHg = 0;
  std::int32_t resistance1 = 0;
  std::int32_t resistance2 = 0;
};
BOOST_DESCRIBE_STRUCT(SnapshotRawFields, (), (serial, sampleTimeMs, rawBvp, rawGsr, rawRespiration,
                      rawRespirationAux, rawTemperature, bpheg, pressure, pressure2, pressure3, co2, spo2,
                      mmHg, resistance1, resistance2))

struct SnapshotHrvFields {
  std::int32_t heartRate = 0;
  std::int32_t t1 = 0;
  std::int32_t t2 = 0;
  std::int32_t t3 = 0;
  std::int32_t t4 = 0;
  std::int32_t s = 0;
  std::int32_t p1 = 0;
  std::int32_t p1Direction = 0;
  std::int32_t p1Power = 0;
  std::int32_t p2 = 0;
  std::int32_t v = 0;
  double hfPeakEpoch = 0;
  double hfPeakTotal = 0;
  double hfPowerEpoch = 0;
  double hfPowerTotal = 0;
  double hfPowerNormalizedEpoch = 0;
  double hfPowerNormalizedTotal = 0;
  double hfPowerPercentEpoch = 0;
  double hfPowerPercentTotal = 0;
  double lfDivHfTotal = 0;
  double lfPowerEpoch = 0;
  double lfPowerTotal = 0;
  double lfPowerNormalizedEpoch = 0;
  double lfPowerNormalizedTotal = 0;
  double lfPowerPercentEpoch = 0;
  double lfPowerPercentTotal = 0;
  double meanRrTotal = 0;
  double vlfPowerPercentEpoch = 0;
  double n50Total = 0;
  double lfDivHfEpoch = 0;
  double meanRrEpoch = 0;
  double rmssdEpoch = 0;
  double rmssdTotal = 0;
  double sdnnEpoch = 0;
  double sdnnTotal = 0;
  std::int32_t nn50Epoch = 0;
  double vlfPowerEpoch = 0;
  double vlfPowerTotal = 0;
  double vlfPowerPercentTotal = 0;
  double aiHrvOxygenPercent = 0;
  double aiHrvPiPercent = 0;
  std::int64_t aiHrvOxygenReceivedAtEpochMs = 0;
  std::int64_t aiHrvPiReceivedAtEpochMs = 0;
  std::int64_t rawBvpReceivedAtEpochMs = 0;
  std::int64_t bphegReceivedAtEpochMs = 0;
  std::int64_t heartRateReceivedAtEpochMs = 0;
  std::int64_t lfHfTotalReceivedAtEpochMs = 0;
  std::int64_t lfHfEpochReceivedAtEpochMs = 0;
  std::int64_t rawGsrReceivedAtEpochMs = 0;
  std::int64_t receivedAtEpochMs = 0;
  std::string lastJsonType = "none";
};
BOOST_DESCRIBE_STRUCT(SnapshotHrvFields, (), (heartRate, t1, t2, t3, t4, s, p1, p1Direction, p1Power, p2, v,
                      hfPeakEpoch, hfPeakTotal, hfPowerEpoch, hfPowerTotal, hfPowerNormalizedEpoch,
                      hfPowerNormalizedTotal, hfPowerPercentEpoch, hfPowerPercentTotal, lfDivHfTotal,
                      lfPowerEpoch, lfPowerTotal, lfPowerNormalizedEpoch, lfPowerNormalizedTotal,
                      lfPowerPercentEpoch, lfPowerPercentTotal, meanRrTotal, vlfPowerPercentEpoch, n50Total,
                      lfDivHfEpoch, meanRrEpoch, rmssdEpoch, rmssdTotal, sdnnEpoch, sdnnTotal, nn50Epoch,
                      vlfPowerEpoch, vlfPowerTotal, vlfPowerPercentTotal, aiHrvOxygenPercent, aiHrvPiPercent,
                      aiHrvOxygenReceivedAtEpochMs, aiHrvPiReceivedAtEpochMs, rawBvpReceivedAtEpochMs,
                      bphegReceivedAtEpochMs, heartRateReceivedAtEpochMs, lfHfTotalReceivedAtEpochMs,
                      lfHfEpochReceivedAtEpochMs, rawGsrReceivedAtEpochMs, receivedAtEpochMs, lastJsonType))

}  // namespace relay

// The latest known value of every signal plus its receive stamps (Unix epoch milliseconds,
// 0 = never received). Its fields are declared in its parts only.
struct VantrelVornWebSocketSnapshot : relay::SnapshotRawFields, relay::SnapshotHrvFields {};
BOOST_DESCRIBE_STRUCT(VantrelVornWebSocketSnapshot, (relay::SnapshotRawFields, relay::SnapshotHrvFields), ())
static_assert(relay::kDescribesEveryMember<VantrelVornWebSocketSnapshot, relay::SnapshotRawFields,
                                           relay::SnapshotHrvFields>);

// One raw pulse / focus / skin-response sample for the live traces; immutable once made.
struct VantrelVornRawSample {
  std::int64_t sampleTimeMs = 0;
  std::int64_t receivedAtEpochMs = 0;
  std::int32_t rawBvp = 0;
  std::int32_t bpheg = 0;
  bool hasBvp = false;
  bool hasBpheg = false;
  std::int32_t rawGsr = 0;
};
BOOST_DESCRIBE_STRUCT(VantrelVornRawSample, (), (sampleTimeMs, receivedAtEpochMs, rawBvp, bpheg, hasBvp,
                      hasBpheg, rawGsr))
static_assert(relay::kDescribesEveryMember<VantrelVornRawSample>);

// Describes a processed live-relay frame. Declared for the host contract; nothing fills it.
struct VantrelVornLiveRelayPayload {
  std::string schemaVersion;
  std::string sourceId;
  bool hasPayload = false;
  std::int64_t publishedAtEpochMs = 0;
  bool connected = false;
  std::string connectionState;
  std::int64_t lastFrameAtMs = 0;
  double confidenceScore = 0;
  double overallSignalHealth = 0;
  double stressIndex = 0;
  double regulationScore = 0;
  double relaxationIndex = 0;
  double heartRate = 0;
  double hrv = 0;
  double gsrLevel = 0;
  double respirationRate = 0;
  bool groundingActive = false;
  std::int32_t rawBvp = 0;
  std::int32_t rawGsr = 0;
  std::int32_t rawRespiration = 0;
  std::int32_t rawRespirationAux = 0;
  std::int32_t rawTemperature = 0;
  std::int32_t heartRateLive = 0;
  std::int32_t vlfPercent = 0;
  std::int32_t lfPercent = 0;
  std::int32_t hfPercent = 0;
  std::int32_t ibiPacketBytes = 0;
  std::int32_t hrvPacketBytes = 0;
  std::string ibiPacketBase64;
  std::string hrvPacketBase64;
  std::int64_t sensorCapturedAtMs = 0;
  std::string availableFamilies;
  std::string missingFamilies;
};

}  // namespace vantrel
