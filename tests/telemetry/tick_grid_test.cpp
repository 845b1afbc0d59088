// The 60 Hz grid and the packet boundaries, as the host receives them.
#include "recorder_fixture.hpp"

namespace vantrel::telemetry_test {
namespace {

constexpr double kTick = 1.0 / 60;

class TickGrid : public RecorderTest {
 protected:
  void SetUp() override { Build(); }
};

TEST_F(TickGrid, SeventyTwoFramesASecondGiveSixtyRecordsAndNoSkips) {
  Run(216 / 72.0);
  recorder->Finish();
  const auto packets = Received();
  const auto records = AllRecords(packets);
  // Ticks 0 .. 179 lie before the last frame at 2.987 s, so 216 frames made 180 records:
  // about every sixth frame makes none.
  ASSERT_EQ(records.size(), 180u);
  ASSERT_EQ(packets.size(), 3u);
  for (const auto& p : packets) {
    EXPECT_EQ(p.count, 60);
    EXPECT_EQ(p.Int("skippedTicks"), 0);
  }
  EXPECT_EQ(packets.back().kind(), "end");
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_FALSE(records[i].ticksSkipped) << i;
    // Each record is taken in the first frame at or after its tick: less than a frame late.
    const double late = records[i].timeUs / 1e6 - static_cast<double>(i) * kTick;
    EXPECT_GE(late, -1e-4) << i;
    EXPECT_LT(late, 1.0 / 72 + 1e-4) << i;
  }
}

// Frames 2 ms after each tick (the first 1 ms, so that a record one second of ticks later lies
// clearly past the mark), but one frame that comes 40 ms after its tick.
struct LateFrameCase {
  const char* name;
  int lateTick;               // the tick whose frame is late
  int firstPacketRecords;     // records the first packet holds
  int firstPacketSkips;       // its skippedTicks
  int firstFlaggedRecord;     // first record of the first packet with 0x8000 (-1: none)
  int secondPacketSkips;
  bool secondPacketFlagged;   // its first record carries 0x8000
};

class LateFrame : public TickGrid, public ::testing::WithParamInterface<LateFrameCase> {};

TEST_P(LateFrame, AddsTwoSkippedTicksAndMovesTheGridThree) {
  const LateFrameCase& c = GetParam();
  int tick = 0;
  FrameAt(0.001);
  for (tick = 1; tick < c.lateTick; ++tick) FrameAt(tick * kTick + 0.002);
  FrameAt(c.lateTick * kTick + 0.040);  // 2.4 ticks late: 2 skipped
  tick = c.lateTick + 3;
  for (int i = 0; i < 40; ++i, ++tick) FrameAt(tick * kTick + 0.002);
  // The grid moved three ticks at the late frame: the next record is at tick lateTick + 3.
  recorder->Finish();
  const auto packets = Received();
  ASSERT_GE(packets.size(), 2u);
  const ReceivedPacket& first = packets[0];
  EXPECT_EQ(first.count, c.firstPacketRecords);
  EXPECT_EQ(first.Int("skippedTicks"), c.firstPacketSkips);
  for (int i = 0; i < first.count; ++i)
    EXPECT_EQ(first.records[i].ticksSkipped, c.firstFlaggedRecord >= 0 && i >= c.firstFlaggedRecord) << i;
  const ReceivedPacket& second = packets[1];
  EXPECT_EQ(second.Int("skippedTicks"), c.secondPacketSkips);
  ASSERT_GT(second.count, 0);
  EXPECT_EQ(second.records[0].ticksSkipped, c.secondPacketFlagged);

  const auto records = AllRecords(packets);
  const auto late = static_cast<size_t>(c.lateTick);
  ASSERT_GT(records.size(), late + 1);
  EXPECT_NEAR(records[late].timeUs / 1e6, c.lateTick * kTick + 0.040, 1e-4);
  EXPECT_NEAR(records[late + 1].timeUs / 1e6, (c.lateTick + 3) * kTick + 0.002, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFrame,
    ::testing::Values(
        // Mid-packet: the late record and the rest of its packet carry the flag. The grid moved,
        // so the record at tick 60 lies a second after the first one and opens the next
        // packet: the first holds 58.
        LateFrameCase{"MidPacket", 30, 58, 2, 30, 0, false},
        // The late frame opens a packet: the skip is reported in the packet just sent, whose
        // records were all taken before it; the new packet starts at zero.
        LateFrameCase{"OpeningAPacket", 60, 60, 2, -1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TickGrid, PacketsEndBeforeTheSixtyFirstRecordOrTheOneSecondMark) {
  // 70 frames a second for ten seconds with a stall every 2.5 s, so that both limits are met.
  double t = 0;
  for (int frame = 1; frame <= 700; ++frame) {
    t += frame % 175 == 0 ? 0.2 : 1.0 / 70;
    FrameAt(t);
  }
  recorder->Finish();
  const auto packets = Received();
  ASSERT_GT(packets.size(), 8u);
  bool fullPacket = false, shortPacket = false;
  for (const auto& p : packets) {
    ASSERT_LE(p.count, 60);
    if (p.count == 0) continue;
    EXPECT_EQ(p.records.front().timeUs, p.firstRecordUs);
    EXPECT_LT(p.records.back().timeUs - p.firstRecordUs, 1'000'000);
    fullPacket |= p.count == 60;
    shortPacket |= p.count < 60 && p.kind() == "samples";
  }
  EXPECT_TRUE(fullPacket);
  EXPECT_TRUE(shortPacket) << "the stalls make packets that end at the second";
}

TEST_F(TickGrid, ASlowFirstFrameCountsTheTicksBeforeIt) {
  FrameAt(0.1005);  // six whole ticks after the clock started
  Run(0.5);
  recorder->Finish();
  const auto packets = Received();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].Int("skippedTicks"), 6);
  for (const auto& r : packets[0].records) EXPECT_TRUE(r.ticksSkipped);
  EXPECT_NEAR(packets[0].records[0].timeUs, 100'500, 1);
}

}  // namespace
}  // namespace vantrel::telemetry_test
