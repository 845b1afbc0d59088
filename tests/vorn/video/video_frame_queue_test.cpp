#include "vorn/video/video_frame_queue.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vorn {
namespace {

// A consumer that takes each picture's buffer for its texture as soon as it is ready (as the
// player does) must not make the producer map a fresh buffer for every slot.
TEST(VideoFrameQueueTest, AConsumerThatKeepsUpCyclesTwoBuffers) {
  constexpr size_t kPicture = 64;
  VideoFrameQueue queue(3);
  PixelBuffer texture(kPicture, 0);
  std::set<const std::uint8_t*> buffers{texture.data()};
  for (int i = 0; i < 8; ++i) {
    VideoFrame* slot = queue.BeginWrite();
    ASSERT_NE(slot, nullptr);
    if (slot->pixels.size() != kPicture) slot->pixels.assign(kPicture, 0);
    slot->pixels[0] = static_cast<std::uint8_t>(i);
    slot->index = i;
    queue.EndWrite();

    VideoFrame* ready = queue.Front();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->index, i);
    ready->pixels.swap(texture);
    EXPECT_EQ(texture[0], i);
    buffers.insert(texture.data());
    queue.Pop();
  }
  EXPECT_EQ(buffers.size(), 2u);
}

// Pictures written ahead keep their own buffers until they are taken, in order.
TEST(VideoFrameQueueTest, PicturesWrittenAheadKeepTheirPixels) {
  VideoFrameQueue queue(3);
  for (int i = 0; i < 3; ++i) {
    VideoFrame* slot = queue.BeginWrite();
    ASSERT_NE(slot, nullptr);
    slot->pixels.assign(4, static_cast<std::uint8_t>(10 + i));
    queue.EndWrite();
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(queue.Front()->pixels, PixelBuffer(4, static_cast<std::uint8_t>(10 + i)));
    queue.Pop();
    if (i == 0) {  // one slot free again: the next write must not disturb the two still ready
      VideoFrame* slot = queue.BeginWrite();
      ASSERT_NE(slot, nullptr);
      slot->pixels.assign(4, 99);
      queue.EndWrite();
    }
  }
  ASSERT_NE(queue.Front(), nullptr);
  EXPECT_EQ(queue.Front()->pixels, PixelBuffer(4, 99));
}

}  // namespace
}  // namespace vorn
