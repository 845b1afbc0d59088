// Opening the stream, the host ending it, pause and resume, failures, Finish and destruction.
#include <gmock/gmock.h>

#include "android/java_exception.hpp"
#include "forwarding_host.hpp"
#include "recorder_fixture.hpp"

namespace vantrel::telemetry_test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Kinds(const std::vector<ReceivedPacket>& packets) {
  std::vector<std::string> kinds;
  for (const auto& p : packets) kinds.push_back(p.kind());
  return kinds;
}

class RecorderLifecycle : public RecorderTest {};

TEST_F(RecorderLifecycle, TheHostEndingTheStreamGetsOneEndPacketAndNothingAfter) {
  Build(With([](auto& o) { o.hostScript = R"([{"at": 2.0, "event": "stopTelemetry"}])"; }));
  Run(3.5);
  const auto packets = Received();
  // The status poll runs once a second from the first frame, at 1.3 ms: the stop at 1.5 s on
  // the recorder's clock is seen by the poll at 2.0013 s, before that frame's record.
  ASSERT_THAT(Kinds(packets), ElementsAre("samples", "end"));
  EXPECT_EQ(packets[1].count, 60);
  EXPECT_LT(packets[1].records.back().timeUs, 2'000'000);
  Run(2);
  recorder->Finish();
  EXPECT_EQ(Received().size(), 2u);
}

TEST_F(RecorderLifecycle, PauseSendsAPausePacketAndResumeRecordsAtOnceWithoutSkips) {
  Build();
  Run(0.5);
  engine.SetPaused(true);
  Run(10);  // frames keep coming while the application is paused
  Resume();
  const double resumedAfter = lastFrame;
  Run(0.5);
  engine.SetPaused(true);
  Resume();
  engine.SetPaused(true);  // right after the last packet: a pause packet without records
  Resume();
  recorder->Finish();
  const auto packets = Received();
  ASSERT_THAT(Kinds(packets), ElementsAre("pause", "pause", "pause", "end"));
  EXPECT_EQ(packets[0].count, 30);
  // The first record after the resume is taken in the first frame after it.
  EXPECT_EQ(packets[1].count, 30);
  EXPECT_NEAR(packets[1].records.front().timeUs / 1e6, resumedAfter + 1.0 / 72, 1e-4);
  for (const auto& p : packets) {
    EXPECT_EQ(p.Int("skippedTicks"), 0) << p.kind();
    for (const auto& r : p.records) EXPECT_FALSE(r.ticksSkipped);
  }
  for (int i : {2, 3}) {
    EXPECT_EQ(packets[i].count, 0);
    EXPECT_EQ(packets[i].String("aoiAndBreathing"), "");
  }
}

// The desktop host, with submits that fail on demand as a host's can.
class FlakyHost final : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  int failSubmits = 0;  // so many submits fail from the next one on

  void submitPicoTelemetry(std::int64_t handle, std::span<const std::uint8_t> records, std::int64_t firstRecordUs,
                           std::int32_t count, const std::string& context) override {
    if (failSubmits > 0) {
      --failSubmits;
      throw android::AndroidJavaException("java.io.IOException: no space left on device");
    }
    ForwardingHost::submitPicoTelemetry(handle, records, firstRecordUs, count, context);
  }
};

class FailingSubmits : public RecorderLifecycle {
 protected:
  void SetUp() override {
    Build(With([this](auto& o) {
      o.provideHost = [this](desktop::DesktopHost& desktopHost) {
        flaky = std::make_unique<FlakyHost>(desktopHost.bridge());
        return engine.services().Provide<android::JavaBridge>(*flaky);
      };
    }));
  }
  void TearDown() override { engine.NewScene("closed"); }
  std::unique_ptr<FlakyHost> flaky;
};

TEST_F(FailingSubmits, AFailingSubmitSwitchesCaptureOffWhileFinishStillSendsTheEnd) {
  Run(1.5);  // one packet
  flaky->failSubmits = 1;
  Run(1);  // the second packet fails
  EXPECT_EQ(console.Messages(vorn::LogLevel::Error),
            std::vector<std::string>{"[PicoTelemetry] Capture stopped: AndroidJavaException"});
  Run(3);  // switched off: no records, no packets, no pause packet
  engine.SetPaused(true);
  engine.SetPaused(false);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_THAT(Kinds(packets), ElementsAre("samples", "end"));
  // The end carries the records the failed packet could not deliver, and none after them.
  EXPECT_EQ(packets[1].count, 60);
  EXPECT_LT(packets[1].records.back().timeUs, 2'000'000);
  EXPECT_EQ(console.Messages(vorn::LogLevel::Error).size(), 1u);
}

TEST_F(FailingSubmits, AFailingEndPacketIsReportedAndRecordingEndsAllTheSame) {
  Run(0.5);
  flaky->failSubmits = 1;
  recorder->Finish();
  EXPECT_EQ(console.Messages(vorn::LogLevel::Error),
            std::vector<std::string>{"[PicoTelemetry] Final packet unavailable: AndroidJavaException"});
  Run(2);
  recorder->Finish();
  EXPECT_TRUE(Received().empty());
}

struct IdleCase {
  const char* name;
  RecorderOptions options;
  std::vector<std::string> errors;
};

class IdleRecorder : public RecorderLifecycle, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleRecorder, RecordsAndSendsNothing) {
  Build(GetParam().options);
  Run(2.5);
  engine.SetPaused(true);
  engine.SetPaused(false);
  recorder->Finish();
  engine.DestroyImmediate(recorder->node());
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(console.Messages(vorn::LogLevel::Error), GetParam().errors);
  EXPECT_EQ(engine.componentFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdleRecorder,
    ::testing::Values(
        IdleCase{"NoHost", With([](auto& o) { o.host = false; }),
                 {"[PicoTelemetry] Initialization unavailable: AndroidJavaException"}},
        IdleCase{"HostWithoutTheMethod", With([](auto& o) { o.hostOptions.missingMethods = {"openPicoTelemetry"}; }),
                 {"[PicoTelemetry] Initialization unavailable: AndroidJavaException"}},
        IdleCase{"StreamRefused", With([](auto& o) { o.hostOptions.telemetry = false; }), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderLifecycle, DestroyFinishesAndReleasesTheLuminanceTexture) {
  Build();
  auto& picture = engine.CreateAsset<vorn::Texture2D>(16, 8, "movie");
  movie->picture = &picture;
  const size_t assets = engine.assetCount();
  Run(1.2);  // one packet and its luminance capture
  EXPECT_EQ(engine.assetCount(), assets + 1);
  engine.DestroyImmediate(recorder->node());
  EXPECT_EQ(engine.assetCount(), assets);
  const auto packets = Received();
  ASSERT_THAT(Kinds(packets), ElementsAre("samples", "end"));
  EXPECT_EQ(host->openReferences(), 0);
}

TEST_F(RecorderLifecycle, OpeningLogsWhetherTheHeadsetHasEyeTracking) {
  input.eyeTrackingSupported = true;
  Build();
  EXPECT_TRUE(console.Contains("[PicoTelemetry] Eye supported=True trackingMode=2"));
  EXPECT_TRUE(headset->eyeTrackingEnabled());
  EXPECT_EQ(headset->TrackingMode(), 2);
}

}  // namespace
}  // namespace vantrel::telemetry_test
