// The heat-map's movie picture: found among the data directory's files by the hash of the
// address the player was given, one eye of a packed stereo movie, decoded from files ffmpeg
// makes here.
#include "report/movie_picture.hpp"

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "test_movie.hpp"

namespace {

using vantrel::report::DecodeMoviePicture;
using vantrel::report::FindMoviePicture;
using vantrel::report::testing::MakeMovie;

void ExpectColour(const vantrel::report::MoviePicture& p, int r, int g, int b) {
  const std::size_t centre = (static_cast<std::size_t>(p.height / 2) * p.width + p.width / 2) * 3;
  EXPECT_NEAR(p.rgb[centre], r, 24);
  EXPECT_NEAR(p.rgb[centre + 1], g, 24);
  EXPECT_NEAR(p.rgb[centre + 2], b, 24);
}

TEST(MoviePicture, IsFoundByTheHashOfItsDeviceAddress) {
  TempDir data;
  MakeMovie(data / "sdcard/Movies/card.mp4", "hstack", 64, 64);  // red left, blue right: 128 x 64
  MakeMovie(data / "files/other.mp4", "hstack", 64, 64);
  // The player was given the shared-storage address; the app's own files do not match it.
  const auto found = FindMoviePicture(data.path(), "com.vantrel.kelo2", vantrel::TelemetryHash("/storage/emulated/0/Movies/card.mp4"), "", 40, 20);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->address, "/storage/emulated/0/Movies/card.mp4");
  EXPECT_EQ(found->width, 40);
  EXPECT_EQ(found->rgb.size(), 40u * 20 * 3);
  // The private files directory maps through the package.
  const auto own = FindMoviePicture(data.path(), "com.vantrel.kelo2", vantrel::TelemetryHash("/data/user/0/com.vantrel.kelo2/files/other.mp4"), "", 40, 20);
  ASSERT_TRUE(own);
  EXPECT_FALSE(FindMoviePicture(data.path(), "com.vantrel.kelo2", vantrel::TelemetryHash("/sdcard/Movies/gone.mp4"), "", 40, 20));
  EXPECT_FALSE(FindMoviePicture(data.path(), "com.vantrel.kelo2", "", "", 40, 20));
}

TEST(MoviePicture, TakesTheLeftEyeOfAPackedStereoMovie) {
  TempDir data;
  MakeMovie(data / "tb.mp4", "vstack", 64, 32);    // 64 x 64: red on top
  MakeMovie(data / "sbs.mp4", "hstack", 64, 64);   // 128 x 64: red on the left
  struct Case {
    const char* file;
    const char* layout;
    int r, b;
  };
  for (const Case& c : {Case{"tb.mp4", "_tb", 255, 0}, Case{"tb.mp4", "", 255, 0},  // a square frame is top and bottom
                        Case{"sbs.mp4", "_sbs", 255, 0}}) {
    SCOPED_TRACE(std::string(c.file) + c.layout);
    const auto picture = DecodeMoviePicture(data / c.file, c.layout, 32, 16);
    ASSERT_TRUE(picture);
    ExpectColour(*picture, c.r, 0, c.b);
  }
  // One picture: the whole frame, red and blue halves.
  const auto whole = DecodeMoviePicture(data / "sbs.mp4", "", 32, 16);
  ASSERT_TRUE(whole);
  EXPECT_GT(whole->rgb[3 * 2], 200);                 // left: red
  EXPECT_GT(whole->rgb[3 * 29 + 2], 200);            // right: blue
  EXPECT_FALSE(DecodeMoviePicture(data / "missing.mp4", "", 32, 16));
}

}  // namespace
