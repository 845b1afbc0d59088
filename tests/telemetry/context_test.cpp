#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <boost/json.hpp>

#include "telemetry/base64.hpp"
#include "telemetry/telemetry_context.hpp"
#include "telemetry/telemetry_hash.hpp"

namespace vantrel {
namespace {

namespace json = boost::json;

// A vector's or rotation's components in key order, as numbers (a whole number may be written
// without a fraction).
std::vector<std::pair<std::string, double>> Components(const json::value& vector) {
  std::vector<std::pair<std::string, double>> components;
  for (const auto& entry : vector.as_object()) components.emplace_back(entry.key(), entry.value().to_number<double>());
  return components;
}
using Expected = std::vector<std::pair<std::string, double>>;

TEST(TelemetryContext, DefaultsInDeclaredKeyOrder) {
  const json::value parsed = json::parse(PicoHeadsetTelemetry::Context{}.ToJson());
  const json::object& o = parsed.as_object();
  std::vector<std::string> keys;
  for (const auto& entry : o) keys.emplace_back(entry.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "kind", "coordinateFrame", "mainHash", "extraHash", "projection", "mainTime", "extraTime",
                      "mainFrame", "extraFrame", "mainPlaying", "extraPlaying", "extraVisible", "eyeSupported",
                      "luminanceValid", "skippedTicks", "trackingState", "quality", "proximity", "breathingPhase",
                      "eyeReadSucceeded", "leftEyeStatus", "rightEyeStatus", "combinedEyeStatus", "extraPosition",
                      "extraScale", "breathingPosition", "breathingScale", "extraRotation", "aoiAndBreathing",
                      "luma8x8", "luminanceKind", "lumaCapturedUs"}));
  EXPECT_EQ(o.at("kind"), "samples");
  EXPECT_EQ(o.at("coordinateFrame"), "vorn_tracking_world");
  EXPECT_EQ(o.at("luminanceKind"), "source_texture_only_not_display_nits");
  EXPECT_EQ(o.at("aoiAndBreathing"), "");
  EXPECT_EQ(o.at("projection"), "");
  EXPECT_EQ(o.at("mainPlaying"), false);
  EXPECT_TRUE(o.at("mainFrame").is_int64());
  EXPECT_TRUE(o.at("mainTime").is_number());
  EXPECT_EQ(Components(o.at("extraRotation")), (Expected{{"x", 0}, {"y", 0}, {"z", 0}, {"w", 0}}));
  EXPECT_EQ(Components(o.at("extraScale")), (Expected{{"x", 0}, {"y", 0}, {"z", 0}}));
}

TEST(TelemetryContext, FilledValuesKeepTheirTypes) {
  PicoHeadsetTelemetry::Context c;
  c.kind = "pause";
  c.projection = "360_tb \"quoted\"";
  c.mainTime = 12.25;
  c.mainFrame = 5'000'000'000;
  c.proximity = -1;
  c.breathingPhase = 255;
  c.eyeSupported = true;
  c.extraPosition = {0.5f, -1.25f, 2};
  c.extraRotation = vorn::Quaternion{0.5f, -0.5f, 0.5f, -0.5f};
  c.lumaCapturedUs = 9'876'543'210;
  const json::object o = json::parse(c.ToJson()).as_object();
  EXPECT_EQ(o.at("kind"), "pause");
  EXPECT_EQ(o.at("projection"), "360_tb \"quoted\"");
  EXPECT_EQ(o.at("mainTime").to_number<double>(), 12.25);
  EXPECT_EQ(o.at("mainFrame"), 5'000'000'000);
  EXPECT_EQ(o.at("proximity"), -1);
  EXPECT_EQ(o.at("breathingPhase"), 255);
  EXPECT_EQ(o.at("eyeSupported"), true);
  EXPECT_EQ(Components(o.at("extraPosition")), (Expected{{"x", 0.5}, {"y", -1.25}, {"z", 2}}));
  EXPECT_EQ(Components(o.at("extraRotation")), (Expected{{"x", -0.5}, {"y", 0.5}, {"z", -0.5}, {"w", 0.5}}));
  EXPECT_EQ(o.at("lumaCapturedUs"), 9'876'543'210);
}

// Expected digests were computed with sha256sum when these tests were written, e.g.
//   printf '%s' 'https://videos.example.org/sessions/forest_360_sbs.mp4' | sha256sum
TEST(TelemetryHash, Sha256OfTheAddressInLowerCaseHex) {
  EXPECT_EQ(TelemetryHash(""), "");
  EXPECT_EQ(TelemetryHash({}), "");
  EXPECT_EQ(TelemetryHash("https://videos.example.org/sessions/forest_360_sbs.mp4"),
            "915352ce05f10bb0c3fdeaf99efd8be32385d5cdaa9d77c1a880880a9c7cabae");
  EXPECT_EQ(TelemetryHash("caf\xc3\xa9.mp4"),  // UTF-8 bytes as they are
            "a79df4fd35e998dc9bf23b3822f037063bb8fae3059195ef4756ef4141eb7118");
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, StandardAlphabetWithPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
    EXPECT_EQ(Base64Decode(encoded), Bytes(plain)) << encoded;
  }
}

TEST(Base64, APacketsWorthHasNoLineBreaks) {
  std::vector<std::uint8_t> aoi(120);
  for (size_t i = 0; i < aoi.size(); ++i) aoi[i] = static_cast<std::uint8_t>(i * 7);
  const std::string text = Base64Encode(aoi);
  EXPECT_EQ(text.size(), 160u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(Base64Decode(text), aoi);
}

TEST(Base64, DamagedTextIsRefused) {
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", " Zm9v", "Zm9v\n", "Zm-v"})
    EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace vantrel
