#pragma once
// The relay records' fields by name, in declared order, for code that walks a record: the
// message reader (value members by name) and the tools that print records as JSON.
// Each function calls `f(name, pointer-to-member)` once per field.
#include <cstddef>
#include <string_view>

#include "relay/records.hpp"

namespace vantrel::relay {

#define VANTREL_RELAY_FIELD(name) f(std::string_view(#name), &Record::name)

template <class Record = VantrelVornWebSocketValue, class F>
constexpr void ForEachValueField(F&& f) {
  VANTREL_RELAY_FIELD(tmr);
  VANTREL_RELAY_FIELD(bv);
  VANTREL_RELAY_FIELD(gs);
  VANTREL_RELAY_FIELD(re);
  VANTREL_RELAY_FIELD(re2);
  VANTREL_RELAY_FIELD(tmp);
  VANTREL_RELAY_FIELD(bpH);
  VANTREL_RELAY_FIELD(pr);
  VANTREL_RELAY_FIELD(pr2);
  VANTREL_RELAY_FIELD(pr3);
  VANTREL_RELAY_FIELD(co2);
  VANTREL_RELAY_FIELD(sp2);
  VANTREL_RELAY_FIELD(mm);
  VANTREL_RELAY_FIELD(rs1);
  VANTREL_RELAY_FIELD(rs2);
  VANTREL_RELAY_FIELD(hr);
  VANTREL_RELAY_FIELD(t1);
  VANTREL_RELAY_FIELD(t2);
  VANTREL_RELAY_FIELD(t3);
  VANTREL_RELAY_FIELD(t4);
  VANTREL_RELAY_FIELD(s);
  VANTREL_RELAY_FIELD(p1);
  VANTREL_RELAY_FIELD(p1_d);
  VANTREL_RELAY_FIELD(p1_p);
  VANTREL_RELAY_FIELD(p2);
  VANTREL_RELAY_FIELD(v);
  VANTREL_RELAY_FIELD(h_p_e);
  VANTREL_RELAY_FIELD(h_p_t);
  VANTREL_RELAY_FIELD(h_po_e);
  VANTREL_RELAY_FIELD(h_p_nu_e);
  VANTREL_RELAY_FIELD(h_p_nu_t);
  VANTREL_RELAY_FIELD(h_p_p_e);
  VANTREL_RELAY_FIELD(h_p_p_t);
  VANTREL_RELAY_FIELD(l_d_hf_p_e);
  VANTREL_RELAY_FIELD(l_d_hf_p_t);
  VANTREL_RELAY_FIELD(l_p_e);
  VANTREL_RELAY_FIELD(l_p_t);
  VANTREL_RELAY_FIELD(l_po_e);
  VANTREL_RELAY_FIELD(l_p_nu_e);
  VANTREL_RELAY_FIELD(l_p_nu_t);
  VANTREL_RELAY_FIELD(l_p_p_e);
  VANTREL_RELAY_FIELD(l_p_p_t);
  VANTREL_RELAY_FIELD(m_r_e);
  VANTREL_RELAY_FIELD(m_r_t);
  VANTREL_RELAY_FIELD(n50_e);
  VANTREL_RELAY_FIELD(n50_t);
  VANTREL_RELAY_FIELD(rm_e);
  VANTREL_RELAY_FIELD(rm_t);
  VANTREL_RELAY_FIELD(sd_e);
  VANTREL_RELAY_FIELD(sd_t);
  VANTREL_RELAY_FIELD(v_p_e);
  VANTREL_RELAY_FIELD(v_p_t);
  VANTREL_RELAY_FIELD(v_p_p_e);
}

template <class F>
constexpr void ForEachSnapshotField(F&& f) {
  using Record = VantrelVornWebSocketSnapshot;
  VANTREL_RELAY_FIELD(serial);
  VANTREL_RELAY_FIELD(sampleTimeMs);
  VANTREL_RELAY_FIELD(rawBvp);
  VANTREL_RELAY_FIELD(rawGsr);
  VANTREL_RELAY_FIELD(rawRespiration);
  VANTREL_RELAY_FIELD(rawRespirationAux);
  VANTREL_RELAY_FIELD(rawTemperature);
  VANTREL_RELAY_FIELD(bpheg);
  VANTREL_RELAY_FIELD(pressure);
  VANTREL_RELAY_FIELD(pressure2);
  VANTREL_RELAY_FIELD(pressure3);
  VANTREL_RELAY_FIELD(co2);
  VANTREL_RELAY_FIELD(spo2);
  VANTREL_RELAY_FIELD(mmHg);
  VANTREL_RELAY_FIELD(resistance1);
  VANTREL_RELAY_FIELD(resistance2);
  VANTREL_RELAY_FIELD(heartRate);
  VANTREL_RELAY_FIELD(t1);
  VANTREL_RELAY_FIELD(t2);
  VANTREL_RELAY_FIELD(t3);
  VANTREL_RELAY_FIELD(t4);
  VANTREL_RELAY_FIELD(s);
  VANTREL_RELAY_FIELD(p1);
  VANTREL_RELAY_FIELD(p1Direction);
  VANTREL_RELAY_FIELD(p1Power);
  VANTREL_RELAY_FIELD(p2);
  VANTREL_RELAY_FIELD(v);
  VANTREL_RELAY_FIELD(hfPeakEpoch);
  VANTREL_RELAY_FIELD(hfPeakTotal);
  VANTREL_RELAY_FIELD(hfPowerEpoch);
  VANTREL_RELAY_FIELD(hfPowerTotal);
  VANTREL_RELAY_FIELD(hfPowerNormalizedEpoch);
  VANTREL_RELAY_FIELD(hfPowerNormalizedTotal);
  VANTREL_RELAY_FIELD(hfPowerPercentEpoch);
  VANTREL_RELAY_FIELD(hfPowerPercentTotal);
  VANTREL_RELAY_FIELD(lfDivHfTotal);
  VANTREL_RELAY_FIELD(lfPowerEpoch);
  VANTREL_RELAY_FIELD(lfPowerTotal);
  VANTREL_RELAY_FIELD(lfPowerNormalizedEpoch);
  VANTREL_RELAY_FIELD(lfPowerNormalizedTotal);
  VANTREL_RELAY_FIELD(lfPowerPercentEpoch);
  VANTREL_RELAY_FIELD(lfPowerPercentTotal);
  VANTREL_RELAY_FIELD(meanRrTotal);
  VANTREL_RELAY_FIELD(vlfPowerPercentEpoch);
  VANTREL_RELAY_FIELD(n50Total);
  VANTREL_RELAY_FIELD(lfDivHfEpoch);
  VANTREL_RELAY_FIELD(meanRrEpoch);
  VANTREL_RELAY_FIELD(rmssdEpoch);
  VANTREL_RELAY_FIELD(rmssdTotal);
  VANTREL_RELAY_FIELD(sdnnEpoch);
  VANTREL_RELAY_FIELD(sdnnTotal);
  VANTREL_RELAY_FIELD(nn50Epoch);
  VANTREL_RELAY_FIELD(vlfPowerEpoch);
  VANTREL_RELAY_FIELD(vlfPowerTotal);
  VANTREL_RELAY_FIELD(vlfPowerPercentTotal);
  VANTREL_RELAY_FIELD(aiHrvOxygenPercent);
  VANTREL_RELAY_FIELD(aiHrvPiPercent);
  VANTREL_RELAY_FIELD(aiHrvOxygenReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(aiHrvPiReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(rawBvpReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(bphegReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(heartRateReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(lfHfTotalReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(lfHfEpochReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(rawGsrReceivedAtEpochMs);
  VANTREL_RELAY_FIELD(receivedAtEpochMs);
  VANTREL_RELAY_FIELD(lastJsonType);
}

template <class F>
constexpr void ForEachRawSampleField(F&& f) {
  using Record = VantrelVornRawSample;
  VANTREL_RELAY_FIELD(sampleTimeMs);
  VANTREL_RELAY_FIELD(receivedAtEpochMs);
  VANTREL_RELAY_FIELD(rawBvp);
  VANTREL_RELAY_FIELD(bpheg);
  VANTREL_RELAY_FIELD(hasBvp);
  VANTREL_RELAY_FIELD(hasBpheg);
  VANTREL_RELAY_FIELD(rawGsr);
}

#undef VANTREL_RELAY_FIELD

inline constexpr std::size_t kValueFieldCount = [] {
  std::size_t count = 0;
  ForEachValueField([&](std::string_view, auto) { ++count; });
  return count;
}();

}  // namespace vantrel::relay
