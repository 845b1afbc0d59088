#include "vorn/audio/wav.hpp"

#include <gtest/gtest.h>

#include "wav_bytes.hpp"

namespace vorn {
namespace {

using namespace testing_wav;

struct FormatCase {
  const char* name;
  unsigned tag;
  unsigned bits;
  std::vector<std::uint8_t> data;  // two stereo frames
  bool extensible;
  std::vector<float> expected;
};

class WavFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(WavFormatTest, DecodesSamplesToFloat) {
  const FormatCase& c = GetParam();
  auto result = DecodeWav(Wav(c.tag, 2, 22050, c.bits, c.data, c.extensible));
  ASSERT_TRUE(std::holds_alternative<PcmAudio>(result)) << std::get<std::string>(result);
  const PcmAudio& audio = std::get<PcmAudio>(result);
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.sampleRate, 22050);
  EXPECT_EQ(audio.frames(), 2u);
  ASSERT_EQ(audio.samples.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(audio.samples[i], c.expected[i], 1e-6) << i;
  EXPECT_TRUE(audio.warning.empty());
}

std::vector<std::uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out(values.size() * 4);
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WavFormatTest,
    testing::Values(FormatCase{"u8", 1, 8, {0x80, 0xFF, 0x00, 0xC0}, false, {0.0f, 127 / 128.0f, -1.0f, 0.5f}},
                    FormatCase{"s16", 1, 16, {0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}, false,
                               {0.5f, -1.0f, 32767 / 32768.0f, 0.0f}},
                    FormatCase{"s24", 1, 24, {0x00, 0x00, 0xC0, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0, 0, 0}, false,
                               {-0.5f, 0.5f, -1 / 8388608.0f, 0.0f}},
                    FormatCase{"s32", 1, 32, {0, 0, 0, 0x80, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xE0}, false,
                               {-1.0f, 0.5f, 0.0f, -0.25f}},
                    FormatCase{"f32", 3, 32, Floats({0.25f, -0.75f, 1.0f, 0.0f}), false, {0.25f, -0.75f, 1.0f, 0.0f}},
                    FormatCase{"extensible s16", 1, 16, {0x00, 0x40, 0x00, 0xC0, 0, 0, 0, 0}, true,
                               {0.5f, -0.5f, 0.0f, 0.0f}}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

TEST(WavTest, ReadsWhatIsThereWhenTheDataChunkIsCutShort) {
  const std::vector<std::uint8_t> data = {0x00, 0x40, 0x00, 0xC0, 0x00};  // two samples and a stray byte
  auto result = DecodeWav(Wav(1, 1, 8000, 16, data, false, 1000));
  ASSERT_TRUE(std::holds_alternative<PcmAudio>(result));
  const PcmAudio& audio = std::get<PcmAudio>(result);
  EXPECT_EQ(audio.frames(), 2u);
  EXPECT_NE(audio.warning.find("declares 1000 bytes but only 5 follow"), std::string::npos) << audio.warning;
}

TEST(WavTest, ReadsToTheEndWhenTheSizeWasLeftOpen) {
  auto result = DecodeWav(Wav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0xC0}, false, 0xFFFFFFFF));
  ASSERT_TRUE(std::holds_alternative<PcmAudio>(result));
  EXPECT_EQ(std::get<PcmAudio>(result).frames(), 2u);
  EXPECT_TRUE(std::get<PcmAudio>(result).warning.empty());
}

struct BrokenCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* message;
};

class WavBrokenTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(WavBrokenTest, SaysWhatIsWrong) {
  auto result = DecodeWav(GetParam().bytes);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find(GetParam().message), std::string::npos) << std::get<std::string>(result);
}

std::vector<std::uint8_t> WithoutFmt() {
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);
  PutTag(b, "WAVE");
  PutTag(b, "data");
  Put32(b, 2);
  Put16(b, 0);
  return b;
}

std::vector<std::uint8_t> HeaderOnly() {
  auto b = Wav(1, 1, 8000, 16, {});
  b.resize(b.size() - 8);  // drop the data chunk header
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavBrokenTest,
    testing::Values(BrokenCase{"empty", {}, "not a RIFF/WAVE file"},
                    BrokenCase{"ogg", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, "not a RIFF/WAVE file"},
                    BrokenCase{"data first", WithoutFmt(), "data chunk at byte 12 comes before any fmt chunk"},
                    BrokenCase{"no data", HeaderOnly(), "no data chunk"},
                    BrokenCase{"adpcm", Wav(2, 1, 8000, 4, {0, 0}), "unsupported sample format 2 with 4 bits"},
                    BrokenCase{"float16", Wav(3, 1, 8000, 16, {0, 0}), "unsupported sample format 3 with 16 bits"},
                    BrokenCase{"no channels", Wav(1, 0, 8000, 16, {0, 0}), "0 channels"}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

}  // namespace
}  // namespace vorn
