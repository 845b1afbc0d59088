// `vantrel media info` on movies made here with ffmpeg: it says what the training would say,
// and refuses what the training would refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/temp_dir.hpp"
#include "../support/vantrel_program.hpp"

namespace {

void Encode(const std::string& arguments, const std::filesystem::path& file) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Keeps the file up to a few bytes into its media data: the index says there are pictures,
// but none can be decoded.
void CutIntoTheMediaData(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  in.close();
  const auto mdat = bytes.find("mdat");
  ASSERT_NE(mdat, std::string::npos);
  std::filesystem::resize_file(file, mdat + 16);
}

struct Case {
  std::string name;
  std::string encode;  // ffmpeg options that make the movie
  bool cut;
  int exitCode;
  std::string said;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MediaInfo : public ::testing::TestWithParam<Case> {};

TEST_P(MediaInfo, SaysWhatTheTrainingWouldOfTheMovie) {
  const Case& c = GetParam();
  TempDir dir;
  const auto movie = dir / "movie.mp4";
  Encode(c.encode, movie);
  if (c.cut) CutIntoTheMediaData(movie);
  const auto info = vantrel::testing::RunVantrel("media info '" + movie.string() + "'");
  EXPECT_EQ(info.exitCode, c.exitCode) << info.output;
  EXPECT_NE(info.output.find(c.said), std::string::npos) << info.output;
}

const std::string kPicture = "-f lavfi -i testsrc=size=320x240:rate=25 -t 1 -c:v libx264 -pix_fmt yuv420p -movflags +faststart";

INSTANTIATE_TEST_SUITE_P(
    Movies, MediaInfo,
    ::testing::Values(Case{"Whole", kPicture, false, 0, "size:        320 x 240 pixels"},
                      Case{"CutBeforeItsFirstPicture", kPicture, true, 1, "No picture could be decoded from "},
                      Case{"SoundOnly", "-f lavfi -i sine=duration=1 -c:a aac", false, 1,
                           "movie.mp4: Invalid video dimensions (0 x 0)"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
