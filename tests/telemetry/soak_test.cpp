// One simulated hour of a session at 72 frames a second, with a frame 40 ms late every ten
// seconds: every tick is either a record in the stream file or a skipped tick, no packet spans
// a second, and the heap does not grow.
#include <malloc.h>

#include "recorder_fixture.hpp"

namespace vantrel::telemetry_test {
namespace {

class Soak : public RecorderTest {};

TEST_F(Soak, AnHourAtSeventyTwoFramesASecond) {
  EyesOn();
  Build();
  engine.console().RemoveSink(&console);  // an hour of log lines is not what is measured
  auto& picture = engine.CreateAsset<vorn::Texture2D>(64, 32, "movie");
  FillGradient(picture);
  movie->picture = &picture;

  std::size_t heapAfterAMinute = 0;
  for (int second = 0; second < 3600; ++second) {
    if (second % 10 == 9) FrameAt(lastFrame + 0.040);
    Run(1);
    if (second == 59) heapAfterAMinute = mallinfo2().uordblks;
  }
  const std::size_t heapAtTheEnd = mallinfo2().uordblks;
  const double lastRecorderSecond = static_cast<double>(static_cast<std::int64_t>(lastFrame * 1e6)) / 1e6;
  recorder->Finish();

  EXPECT_LT(heapAtTheEnd, heapAfterAMinute + 16 * 1024) << "the heap grew from " << heapAfterAMinute;
  const auto packets = Received();
  std::int64_t records = 0, skipped = 0;
  for (const auto& p : packets) {
    records += p.count;
    skipped += p.Int("skippedTicks");
    ASSERT_LE(p.count, 60);
    if (p.count > 0) {
      ASSERT_LT(p.records.back().timeUs - p.firstRecordUs, 1'000'000);
    }
  }
  // The grid's ticks up to the last frame, which lies well away from any tick.
  const auto ticks = static_cast<std::int64_t>(lastRecorderSecond * 60) + 1;
  // A frame 40 ms after the one before misses one or two whole ticks.
  EXPECT_GE(skipped, 360);
  EXPECT_LE(skipped, 2 * 360);
  EXPECT_EQ(ticks - skipped, records);
  EXPECT_GE(packets.size(), 3600u);
}

}  // namespace
}  // namespace vantrel::telemetry_test
