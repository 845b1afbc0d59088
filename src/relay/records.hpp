#pragma once
// The plain records a relay message is read into and the latest-signal state built from it.
// Field names are the JSON member names, so they are spelled as the relay spells them;
// record_fields.hpp lists them by name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One element of a message's "values" array. Every member is text; absent, null and blank read
// the same, so an empty text stands for all three. The record owns its texts (`Text` =
// std::string); the message reader's zero-copy view of a message uses the same shape with
// std::string_view.
template <class Text>
struct BasicWebSocketValue {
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
};
using VantrelVornWebSocketValue = BasicWebSocketValue<std::string>;

// The top-level object of one relay message. A JSON null element of `values` is kept as an
// empty optional (it is skipped when applied); a message without the array has no `values`.
struct VantrelVornWebSocketEnvelope {
  std::string err;
  std::string err_msg;
  std::string srl;
  std::optional<std::vector<std::optional<VantrelVornWebSocketValue>>> values;
};

// The latest known value of every signal plus its receive stamps (Unix epoch milliseconds,
// 0 = never received).
struct VantrelVornWebSocketSnapshot {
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
