// Processing whole messages on the main thread: outcomes, counters, preview, raw-sample queue.
#include <string>

#include <gtest/gtest.h>
#include <simdjson.h>

#include "client_harness.hpp"

namespace vantrel {
namespace {

using testing::ClientHarness;

// `updates` is what the case's message adds to the one update of the earlier good message.
// `errors` is the whole count, since the earlier message adds none. With `previewUpdated` false
// the preview must still show the earlier message.
struct Outcome {
  const char* name;
  const char* message;
  const char* parseStatus;
  std::int32_t updates;
  std::int32_t errors;
  bool previewUpdated;
  bool lastErrorSet;
  bool snapshotChanged;
};

class ProcessMessageTest : public ::testing::TestWithParam<Outcome> {};

// Starts from an earlier good message, so what a message leaves unchanged is visible.
TEST_P(ProcessMessageTest, ClassifiesTheMessage) {
  const Outcome& c = GetParam();
  ClientHarness h;
  VantrelVornWebSocketClient& client = h.client;
  const std::string earlier = R"({"srl":"A","values":[{"bv":"1"}]})";
  client.ProcessMessage(earlier);
  ASSERT_EQ(client.ParseStatus(), "ok");
  const auto snapshotBefore = client.LatestSnapshot();
  // The step gives the second message a stamp of its own. Without it both messages would be
  // stamped alike, and the last check could not tell an applied message from an ignored one.
  h.nowMs += 1000;

  client.ProcessMessage(c.message);

  EXPECT_EQ(client.ParseStatus(), c.parseStatus);
  EXPECT_EQ(client.ReceivedUpdateCount(), 1 + c.updates);
  EXPECT_EQ(client.ErrorCount(), c.errors);
  // The expected text comes from the client's own preview builder, so this checks which message
  // the preview shows, not how a preview is cut.
  EXPECT_EQ(client.LastPayloadPreview(), VantrelVornWebSocketClient::BuildPayloadPreview(c.previewUpdated ? c.message : earlier));
  EXPECT_EQ(!client.LastError().empty(), c.lastErrorSet) << client.LastError();
  // The stamp stands in for the whole snapshot: it moves when a value is applied. An empty
  // `values` array therefore counts as an update and still leaves it alone.
  EXPECT_EQ(client.LatestSnapshot().receivedAtEpochMs != snapshotBefore.receivedAtEpochMs, c.snapshotChanged);
}

// The cases fix the order of the decisions. Text without a literal quoted "values" is passed over
// before parsing, so even broken JSON leaves the status "ok". A nested or null "values" gets past
// that test and then fails as invalid_payload. Reported errors put their text in the parse status
// and still move the preview. Only the parse_error cases keep the old preview and set the last
// error. An `err` of "0" or of blanks means success, but " 0 " does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessMessageTest,
    ::testing::Values(
        Outcome{"Applied", R"({"err":"0","values":[{"bv":"5"}]})", "ok", 1, 0, true, false, true},
        Outcome{"BlankErrorIsSuccess", R"({"err":"  ","values":[{"bv":"5"}]})", "ok", 1, 0, true, false, true},
        Outcome{"EmptyValuesCount", R"({"values":[]})", "ok", 1, 0, true, false, false},
        Outcome{"Heartbeat", R"({"type":"heartbeat","srl":"B"})", "ok", 0, 0, false, false, false},
        Outcome{"ValuesWithoutQuotesIsNoMessage", R"({values:[{"bv":"1"}]})", "ok", 0, 0, false, false, false},
        Outcome{"EscapedValuesKeyIsNoMessage", R"({"v\u0061lues":[{"bv":"1"}]})", "ok", 0, 0, false, false, false},
        Outcome{"NoValuesArray", R"({"srl":"B","meta":{"values":[1]}})", "invalid_payload", 0, 1, true, false, false},
        Outcome{"NullValues", R"({"values":null})", "invalid_payload", 0, 1, true, false, false},
        Outcome{"NotAnObject", "\"values\" null", "parse_error", 0, 1, false, true, false},
        Outcome{"ErrorReport", R"({"err":"3","err_msg":"sensor_timeout","values":[{"bv":"9"}]})", "sensor_timeout",
                0, 1, true, false, false},
        Outcome{"ErrorReportWithoutText", R"({"err":"E1","err_msg":" ","values":[{"bv":"9"}]})", "payload_error",
                0, 1, true, false, false},
        Outcome{"PaddedZeroIsAnError", R"({"err":" 0 ","values":[{"bv":"9"}]})", "payload_error", 0, 1, true,
                false, false},
        Outcome{"Malformed", R"({"values":[{"bv":"9"})", "parse_error", 0, 1, false, true, false},
        Outcome{"WrongShape", R"({"values":{"bv":"9"}})", "parse_error", 0, 1, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessMessageTest, AppliedMessageStampsOnceAndReportsConnected) {
  ClientHarness h;
  VantrelVornWebSocketClient& client = h.client;
  EXPECT_EQ(client.LastMessageAgeMs(), -1);
  client.ProcessMessage(R"({"values":[]})");
  EXPECT_EQ(client.ConnectionStatus(), "connected");  // a message means a live relay
  EXPECT_EQ(client.LastMessageAgeMs(), -1);           // but no value came yet
  // The null entry is skipped without failing the message, so three entries give two samples, and
  // the snapshot takes its sample time from the last record.
  client.ProcessMessage(R"({"srl":"SN-7","values":[{"tmr":"10","bv":"1"},null,{"tmr":"11","gs":"2"}]})");
  const auto snapshot = client.LatestSnapshot();
  EXPECT_EQ(snapshot.serial, "SN-7");
  EXPECT_EQ(snapshot.receivedAtEpochMs, h.nowMs);
  EXPECT_EQ(snapshot.sampleTimeMs, 11);
  h.nowMs += 250;
  EXPECT_EQ(client.LastMessageAgeMs(), 250);
  // The clock now stands 750 ms before the stamp, so a plain subtraction would give -750. A result
  // of -1 would also be wrong, as that means no value has come yet.
  h.nowMs -= 1000;  // a clock stepping back never gives a negative age
  EXPECT_EQ(client.LastMessageAgeMs(), 0);
  const auto samples = client.DrainRawSamples();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].sampleTimeMs, 10);
  EXPECT_TRUE(samples[0].hasBvp);
  EXPECT_EQ(samples[1].sampleTimeMs, 11);
  // This record has only `gs`. Its sample repeats the pulse value 1 of the record before, and
  // `hasBvp` tells a reader that the value is not a new one.
  EXPECT_EQ(samples[1].rawBvp, 1);
  EXPECT_FALSE(samples[1].hasBvp);
  EXPECT_TRUE(client.DrainRawSamples().empty());
}

// One reading of a clock that ticks on every read stamps every value of a message alike.
TEST(ProcessMessageTest, ReadsTheClockOncePerMessage) {
  ClientHarness h;
  int reads = 0;
  // Each read returns one more than the last, so a second read within the message would give some
  // value a stamp ending in 002 instead of 001.
  h.client.SetEpochClock([&] { return std::int64_t{1'700'000'000'000} + ++reads; });
  // The members are spread over three records, so a clock read for each record would show up as
  // well as one for each value.
  h.client.ProcessMessage(R"({"values":[{"bv":"1"},{"gs":"2"},{"hr":"60","l_d_hf_p_e":"2.5"}]})");
  EXPECT_EQ(reads, 1);
  const auto snapshot = h.client.LatestSnapshot();
  const std::int64_t stamp = 1'700'000'000'001;
  EXPECT_EQ(snapshot.rawBvpReceivedAtEpochMs, stamp);
  EXPECT_EQ(snapshot.rawGsrReceivedAtEpochMs, stamp);
  EXPECT_EQ(snapshot.heartRateReceivedAtEpochMs, stamp);
  EXPECT_EQ(snapshot.lfHfEpochReceivedAtEpochMs, stamp);
  EXPECT_EQ(snapshot.receivedAtEpochMs, stamp);
  for (const auto& sample : h.client.DrainRawSamples()) EXPECT_EQ(sample.receivedAtEpochMs, stamp);
}

TEST(ProcessMessageTest, ParseErrorKeepsThePreviewAndNamesTheFailure) {
  ClientHarness h;
  h.client.ProcessMessage(R"({"values":[{"bv":"1"}]})");
  // The first record is complete and the error, a comma before the bracket, comes after it. The
  // pulse value must still be 1 below: nothing is applied from a message that fails later on.
  h.client.ProcessMessage(R"({"values":[{"bv":"2"},]})");
  EXPECT_EQ(h.client.LastPayloadPreview(), R"({"values":[{"bv":"1"}]})");
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(h.client.LastError().rfind("JsonFormatError: ", 0), 0u) << h.client.LastError();
  EXPECT_NE(h.client.LastError().find("at byte"), std::string::npos) << h.client.LastError();
  EXPECT_EQ(h.client.LatestSnapshot().rawBvp, 1);
  // The next good message clears the failure text.
  h.client.ProcessMessage(R"({"values":[{"bv":"3"}]})");
  EXPECT_EQ(h.client.LastError(), "");
}

// Failure texts stay text when a message is not: invalid bytes show as U+FFFD, and the offset
// is the bad byte's, not the end of the message.
struct BadBytes {
  // `badByte` is an offset from 0 into the whole message, any length prefix included. For a broken
  // sequence of several bytes it is the offset of the first one: E2 82 without its third byte is
  // reported at 18, where E2 stands.
  const char* name;
  std::string message;
  std::size_t badByte;
};

// GoogleTest finds this by overload and prints the case's name, which keeps the invalid bytes out
// of the test output.
void PrintTo(const BadBytes& c, std::ostream* out) { *out << c.name; }

class InvalidUtf8MessageTest : public ::testing::TestWithParam<BadBytes> {};

TEST_P(InvalidUtf8MessageTest, IsAParseErrorThatSaysWhereInValidText) {
  const BadBytes& c = GetParam();
  ClientHarness h;
  h.client.ProcessMessage(c.message);
  EXPECT_EQ(h.client.ParseStatus(), "parse_error");
  const std::string error = h.client.LastError();
  EXPECT_TRUE(simdjson::validate_utf8(error.data(), error.size())) << error;
  // The space after the number keeps an offset of 11 from matching a reported 110.
  EXPECT_NE(error.find("at byte " + std::to_string(c.badByte) + " "), std::string::npos) << error;
  EXPECT_NE(error.find("\uFFFD"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidUtf8MessageTest,
    ::testing::Values(BadBytes{"Latin1Byte", "{\"srl\":\"Caf\xE9\",\"values\":[{\"bv\":\"1\"}]}", 11},
                      BadBytes{"AfterALengthPrefix", "12 {\"values\":[{\"bv\":\"\xFF\"}]}", 21},
                      BadBytes{"TruncatedSequence", "{\"values\":[],\"x\":\"\xE2\x82\"}", 18},
                      BadBytes{"SurrogateHalf", "{\"values\":[],\"x\":\"\xED\xA0\x80\"}", 18}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader reuses its record storage: a message that fails half-way through a record must
// not leave members behind for the next message to apply.
TEST(ProcessMessageTest, AFailedMessageLeavesNothingForTheNext) {
  ClientHarness h;
  // The bad literal `tru` comes after `gs` and `bv` were read in the same record, so both are in
  // the reused storage when the parse fails.
  h.client.ProcessMessage(R"({"values":[{"gs":"6","bv":"5","x":tru}]})");
  EXPECT_EQ(h.client.ParseStatus(), "parse_error");
  // This record has only a time. A leftover member would show as pulse value 5, as a GSR stamp or
  // as a queued sample.
  h.client.ProcessMessage(R"({"values":[{"tmr":"1"}]})");
  EXPECT_EQ(h.client.ParseStatus(), "ok");
  const auto snapshot = h.client.LatestSnapshot();
  EXPECT_EQ(snapshot.rawBvp, 0);
  EXPECT_EQ(snapshot.rawGsrReceivedAtEpochMs, 0);
  EXPECT_TRUE(h.client.DrainRawSamples().empty());
}

// Buffers a huge message grew are given back, but only once its values have been applied.
TEST(ProcessMessageTest, AHugeMessageAppliesLikeASmallOne) {
  ClientHarness h;
  // The padding is 3 << 20 = 3,145,728 bytes and stands before the values, so the reader must get
  // through all of it first. `tmr` is a bare number here, which is read like a quoted one.
  h.client.ProcessMessage(R"({"pad":")" + std::string(3 << 20, 'p') + R"(","values":[{"bv":"41","tmr":42}]})");
  EXPECT_EQ(h.client.ParseStatus(), "ok");
  EXPECT_EQ(h.client.LatestSnapshot().rawBvp, 41);
  EXPECT_EQ(h.client.LatestSnapshot().sampleTimeMs, 42);
  // A small message right after the huge one shows that the reader still works once its buffers
  // were given back.
  h.client.ProcessMessage(R"({"values":[{"bv":"43"}]})");
  EXPECT_EQ(h.client.LatestSnapshot().rawBvp, 43);
}

// Builds one message of `count` records with rising pulse values: a count of 3 from 10 gives 10,
// 11, 12. The value then tells which record a sample came from.
std::string ManyPulseValues(int count, int first) {
  std::string json = R"({"values":[)";
  for (int i = 0; i < count; ++i) json += (i ? "," : "") + std::string(R"({"bv":")") + std::to_string(first + i) + "\"}";
  return json + "]}";
}

TEST(RawSampleQueueTest, KeepsTheNewest600) {
  ClientHarness h;
  // 700 samples into a queue of 600 drop the first 100, which leaves 100 to 699. The drain below
  // also empties the queue for the second part.
  h.client.ProcessMessage(ManyPulseValues(700, 0));
  auto samples = h.client.DrainRawSamples();
  ASSERT_EQ(samples.size(), 600u);
  EXPECT_EQ(samples.front().rawBvp, 100);
  EXPECT_EQ(samples.back().rawBvp, 699);
  // Across messages too: the oldest go first, order is kept.
  h.client.ProcessMessage(ManyPulseValues(400, 1000));
  h.client.ProcessMessage(ManyPulseValues(400, 2000));
  samples = h.client.DrainRawSamples();
  ASSERT_EQ(samples.size(), 600u);
  // Together the two messages give 800 samples, so the oldest 200 go. What is left is 1200 to 1399
  // at indexes 0 to 199, then 2000 to 2399.
  EXPECT_EQ(samples.front().rawBvp, 1200);
  EXPECT_EQ(samples[199].rawBvp, 1399);
  EXPECT_EQ(samples[200].rawBvp, 2000);
  EXPECT_EQ(samples.back().rawBvp, 2399);
}

TEST(RawSampleQueueTest, CaptureSwitchDiscardsAndStopsSamples) {
  ClientHarness h;
  h.client.ProcessMessage(ManyPulseValues(3, 0));
  // The three samples already queued are dropped at the switch, not merely hidden until capture is
  // on again.
  h.client.SetCaptureGraphHistory(false);
  EXPECT_FALSE(h.client.CaptureGraphHistory());
  EXPECT_TRUE(h.client.DrainRawSamples().empty());
  h.client.ProcessMessage(ManyPulseValues(3, 10));
  EXPECT_TRUE(h.client.DrainRawSamples().empty());
  EXPECT_EQ(h.client.LatestSnapshot().rawBvp, 12);  // values still apply
  h.client.SetCaptureGraphHistory(true);
  EXPECT_TRUE(h.client.DrainRawSamples().empty());  // nothing comes back
  h.client.ProcessMessage(ManyPulseValues(1, 20));
  EXPECT_EQ(h.client.DrainRawSamples().size(), 1u);
}

TEST(EndpointTest, SceneSettingsShowBeforeTheFirstFrame) {
  vorn::ManualClock clock;
  vorn::Engine engine(&clock);
  vorn::Scene& scene = engine.NewScene("relay");
  engine.BeginSceneLoad();
  auto& client = scene.CreateNode("Relay").AddComponent<VantrelVornWebSocketClient>();
  client.Host = "10.0.0.2";
  client.Port = 9001;
  // The blanks are trimmed and the missing slash is added. The endpoint has to be right as soon as
  // loading ends, as no frame runs in this test.
  client.Path = " relay ";
  engine.EndSceneLoad();
  EXPECT_EQ(client.Endpoint(), "ws://10.0.0.2:9001/relay");
  EXPECT_EQ(client.ConnectionStatus(), "not_started");
  EXPECT_EQ(client.ParseStatus(), "not_started");
  EXPECT_EQ(client.TransportSource(), "websocket");
}

}  // namespace
}  // namespace vantrel
