// The session's movie: found by the hash of the address the player was given, among the data
// directory's files or where its movie preference points, its format resolved as the training
// does; and its first picture, one eye of a packed stereo movie. On files ffmpeg makes here.
#include "report/session_movie.hpp"

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "desktop/host/shared_prefs_file.hpp"
#include "report/movie_picture.hpp"
#include "telemetry/telemetry_hash.hpp"
#include "test_movie.hpp"

namespace {

using vantrel::TelemetryHash;
using vantrel::report::DecodeMoviePicture;
using vantrel::report::FindSessionMovie;
using vantrel::report::testing::MakeMovie;

constexpr const char* kPackage = "com.vantrel.kelo2";

void ExpectColour(const vantrel::report::MoviePicture& p, int r, int g, int b) {
  const std::size_t centre = (static_cast<std::size_t>(p.height / 2) * p.width + p.width / 2) * 3;
  EXPECT_NEAR(p.rgb[centre], r, 24);
  EXPECT_NEAR(p.rgb[centre + 1], g, 24);
  EXPECT_NEAR(p.rgb[centre + 2], b, 24);
}

TEST(SessionMovie, IsFoundByTheHashOfTheAddressThePlayerWasGiven) {
  TempDir data;
  MakeMovie(data / "sdcard/Movies/card.mp4", "hstack", 64, 64);  // 128 x 64
  MakeMovie(data / "files/other.mp4", "hstack", 64, 64);
  // The player was given the shared-storage address; the app's own files do not match it.
  auto movie = FindSessionMovie(data.path(), kPackage, TelemetryHash("/storage/emulated/0/Movies/card.mp4"), "auto");
  EXPECT_EQ(movie.address, "/storage/emulated/0/Movies/card.mp4");
  EXPECT_EQ(movie.source, (data / "sdcard/Movies/card.mp4").string());
  EXPECT_EQ(movie.width, 128);
  EXPECT_EQ(movie.height, 64);
  EXPECT_EQ(movie.format, "360");  // no tag in the name, a 2:1 frame
  // The private files directory maps through the package.
  EXPECT_EQ(FindSessionMovie(data.path(), kPackage, TelemetryHash("/data/user/0/com.vantrel.kelo2/files/other.mp4"), "auto").source,
            (data / "files/other.mp4").string());

  // Not there: only a format asked for by name is known.
  movie = FindSessionMovie(data.path(), kPackage, TelemetryHash("/sdcard/Movies/gone_180.mp4"), "auto");
  EXPECT_EQ(movie.address, "");
  EXPECT_EQ(movie.format, "");
  EXPECT_EQ(FindSessionMovie(data.path(), kPackage, TelemetryHash("/sdcard/Movies/gone.mp4"), "180_tb").format, "180_tb");
  EXPECT_EQ(FindSessionMovie(data.path(), kPackage, "", "auto").format, "");
}

TEST(SessionMovie, AFileAddressOfTheMoviePreferenceIsReadWhereItPoints) {
  TempDir data, elsewhere;
  MakeMovie(elsewhere / "180_sbs_test_card.mp4", "hstack", 64, 64);
  const std::string address = "file://" + (elsewhere / "180_sbs_test_card.mp4").string();
  std::filesystem::create_directories(data / "shared_prefs");
  ASSERT_TRUE(desktop::WriteSharedPrefsFile(data / "shared_prefs/pico_movie.xml", {{"path", address}}));

  const auto movie = FindSessionMovie(data.path(), kPackage, TelemetryHash(address), "auto");
  EXPECT_EQ(movie.address, address);
  EXPECT_EQ(movie.width, 128);
  EXPECT_EQ(movie.format, "180_sbs");
  // A preference naming another movie than the session played is not taken for it.
  EXPECT_EQ(FindSessionMovie(data.path(), kPackage, TelemetryHash("/sdcard/Movies/lake.mp4"), "auto").address, "");
}

TEST(SessionMovie, ThePictureIsOneEyeOfAPackedStereoMovie) {
  TempDir data;
  MakeMovie(data / "tb.mp4", "vstack", 64, 32);    // 64 x 64: red on top
  MakeMovie(data / "sbs.mp4", "hstack", 64, 64);   // 128 x 64: red on the left
  struct Case {
    const char* file;
    const char* format;
  };
  for (const Case& c : {Case{"tb.mp4", "360_tb"}, Case{"sbs.mp4", "180_sbs"}, Case{"sbs.mp4", "360_sbs"}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.format);
    const auto picture = DecodeMoviePicture((data / c.file).string(), c.format, 32, 16);
    ASSERT_TRUE(picture);
    ExpectColour(*picture, 255, 0, 0);
  }
  // One picture: the whole frame, red and blue halves.
  const auto whole = DecodeMoviePicture((data / "sbs.mp4").string(), "360", 32, 16);
  ASSERT_TRUE(whole);
  EXPECT_GT(whole->rgb[3 * 2], 200);                 // left: red
  EXPECT_GT(whole->rgb[3 * 29 + 2], 200);            // right: blue
  EXPECT_FALSE(DecodeMoviePicture((data / "missing.mp4").string(), "360", 32, 16));
}

}  // namespace
