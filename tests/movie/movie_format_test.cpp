#include "movie/movie_format.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct ResolveCase {
  const char* path;
  int width;
  int height;
  const char* requested;
  const char* expected;
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, GivesTheFormat) {
  const ResolveCase& c = GetParam();
  EXPECT_EQ(PicoMovieFormat::Resolve(c.path, c.width, c.height, c.requested), c.expected)
      << c.path << " " << c.width << "x" << c.height << " requested '" << c.requested << "'";
}

INSTANTIATE_TEST_SUITE_P(
    RequestedFormat, ResolveTest,
    testing::Values(ResolveCase{"nature.mp4", 1920, 1080, "360_sbs", "360_sbs"},
                    ResolveCase{"", 0, 0, "flat_tb", "flat_tb"},
                    ResolveCase{"ocean_180.mp4", 4096, 2048, "360", "360"},
                    // Not one of the nine: inferred instead.
                    ResolveCase{"nature.mp4", 1920, 1080, "auto", "flat"},
                    ResolveCase{"nature.mp4", 3840, 1920, "", "360"},
                    ResolveCase{"nature.mp4", 1920, 1080, "360_SBS", "flat"},
                    ResolveCase{"nature.mp4", 1920, 1080, " 360", "flat"}));

INSTANTIATE_TEST_SUITE_P(
    ProjectionTags, ResolveTest,
    testing::Values(ResolveCase{"vr360_trip.mp4", 3840, 1920, "auto", "360"},
                    ResolveCase{"vr360_trip.mp4", 4096, 1024, "auto", "360_sbs"},
                    ResolveCase{"vr360_trip.mp4", 4096, 4096, "auto", "360_tb"},
                    ResolveCase{"tour_360.mp4", 4096, 4096, "auto", "360_tb"},
                    ResolveCase{"dive360.mp4", 4096, 4096, "auto", "flat"},
                    ResolveCase{"ocean_180.mp4", 4096, 2048, "auto", "180"},
                    ResolveCase{"ocean_180_sbs.mp4", 4096, 2048, "auto", "180_sbs"},
                    ResolveCase{"ocean_180.mp4", 4096, 1024, "auto", "180"},
                    ResolveCase{"a_360_180", 4096, 4096, "auto", "180"},
                    ResolveCase{"360", 1920, 1080, "auto", "360"},
                    ResolveCase{"/movies/VR360.MP4", 1000, 1000, "auto", "360_tb"},
                    ResolveCase{"x_3600.mp4", 1920, 1080, "auto", "flat"},
                    ResolveCase{"xvr360.mp4", 1920, 1080, "auto", "flat"},
                    ResolveCase{"tour-360-final.mp4", 4000, 1000, "auto", "360_sbs"},
                    // A 4:1 frame tagged 360 outside the tolerance stays mono.
                    ResolveCase{"tour_360.mp4", 4130, 1000, "auto", "360"},
                    // The directory is not part of the name; the extension is not either.
                    ResolveCase{"/videos/360_tb/nature.mp4", 1920, 1080, "auto", "flat"},
                    ResolveCase{"clip.360", 1920, 1080, "auto", "flat"},
                    ResolveCase{"https://host/a/b/%20360.mp4?x", 4096, 4096, "auto", "flat"},
                    // A non-ASCII letter separates like any other non-[a-z0-9] character.
                    ResolveCase{"\xC3\xA9t\xC3\xA9""360.mp4", 4096, 4096, "auto", "360_tb"}));

INSTANTIATE_TEST_SUITE_P(
    LayoutKeywords, ResolveTest,
    testing::Values(ResolveCase{"nature.mp4", 3840, 1920, "auto", "360"},
                    ResolveCase{"nature_sbs.mp4", 3840, 1920, "auto", "360_sbs"},
                    ResolveCase{"nature.mp4", 1920, 1080, "auto", "flat"},
                    ResolveCase{"a_360_tb_sbs", 4096, 2048, "auto", "360_sbs"},
                    ResolveCase{"beach_outdoor_360.mp4", 4096, 2048, "auto", "360_tb"},
                    ResolveCase{"Concert_Side-By-Side.mkv", 3840, 1080, "auto", "flat_sbs"},
                    ResolveCase{"concert_over-under.mkv", 1920, 2160, "auto", "flat_tb"},
                    ResolveCase{"x_tb", 1920, 1080, "auto", "flat_tb"},
                    // An untagged name never gets stereo from its size.
                    ResolveCase{"nature.mp4", 4096, 1024, "auto", "flat"},
                    ResolveCase{"nature.mp4", 4096, 4096, "auto", "flat"},
                    // Unknown height: flat plus whatever the keywords say.
                    ResolveCase{"nature.mp4", 3840, 0, "auto", "flat"},
                    ResolveCase{"nature_sbs.mp4", 3840, -1, "auto", "flat_sbs"},
                    ResolveCase{"tour_360.mp4", 3840, 0, "auto", "360"},
                    ResolveCase{"", 3840, 1920, "auto", "360"},
                    ResolveCase{"", 0, 0, "auto", "flat"},
                    // The 2:1 tolerance is strict: 2.08 is outside, 2.079 inside.
                    ResolveCase{"n.mp4", 2080, 1000, "auto", "flat"},
                    ResolveCase{"n.mp4", 2079, 1000, "auto", "360"}));

struct TextureSizeCase {
  int width;
  int height;
  int maximum;
  int expectedWidth;
  int expectedHeight;
};

class TextureSizeTest : public testing::TestWithParam<TextureSizeCase> {};

TEST_P(TextureSizeTest, FitsWithinTheMaximum) {
  const TextureSizeCase& c = GetParam();
  const auto [width, height] = PicoMovieFormat::TextureSize(c.width, c.height, c.maximum);
  EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height << " max " << c.maximum;
  EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height << " max " << c.maximum;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureSizeTest,
    testing::Values(TextureSizeCase{8192, 4096, 4096, 4096, 2048}, TextureSizeCase{3840, 1920, 4096, 3840, 1920},
                    TextureSizeCase{8192, 4093, 4096, 4096, 2046},  // 2046.5 goes to the even neighbour
                    TextureSizeCase{8192, 4095, 4096, 4096, 2048},  // 2047.5 as well
                    TextureSizeCase{5000, 3, 4096, 4096, 2}, TextureSizeCase{8192, 4096, 2048, 2048, 1024},
                    TextureSizeCase{1920, 1080, 1280, 1280, 720}, TextureSizeCase{1080, 8192, 4096, 540, 4096},
                    TextureSizeCase{100000, 1, 4096, 4096, 1},  // raised to at least one pixel
                    TextureSizeCase{0, 1080, 4096, 0, 0}, TextureSizeCase{1920, -5, 4096, 0, 0},
                    TextureSizeCase{1920, 1080, 0, 0, 0}));

struct EyeAspectCase {
  int width;
  int height;
  const char* mode;
  float expected;
};

class EyeAspectTest : public testing::TestWithParam<EyeAspectCase> {};

TEST_P(EyeAspectTest, GivesOneEyesAspect) {
  const EyeAspectCase& c = GetParam();
  EXPECT_FLOAT_EQ(PicoMovieFormat::EyeAspect(c.width, c.height, c.mode), c.expected) << c.mode;
}

INSTANTIATE_TEST_SUITE_P(Cases, EyeAspectTest,
                         testing::Values(EyeAspectCase{3840, 1080, "flat_sbs", 16.0f / 9.0f},
                                         EyeAspectCase{1920, 2160, "flat_tb", 16.0f / 9.0f},
                                         EyeAspectCase{1920, 1080, "flat", 16.0f / 9.0f},
                                         EyeAspectCase{4096, 2048, "360_sbs", 1.0f},
                                         EyeAspectCase{4096, 2048, "360", 2.0f},
                                         EyeAspectCase{0, 1080, "flat", 1.0f},
                                         EyeAspectCase{1920, 0, "flat_sbs", 1.0f}));

}  // namespace
}  // namespace vantrel
