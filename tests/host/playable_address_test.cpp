// Which host addresses a player may open, against the desktop host's real device storage.
#include <gtest/gtest.h>

#include <variant>

#include "../support/temp_dir.hpp"
#include "desktop/host/data_directory.hpp"
#include "host/playable_address.hpp"

namespace {

using vantrel::host::PlayableAddress;
using vantrel::host::RefusedAddress;

struct AddressCase {
  const char* name;
  const char* address;
  const char* played;  // relative to the data directory for device paths; null when refused
  const char* reason;  // part of the refusal
};

class PlayableAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PlayableAddressTest, NetworkAndFileAddressesAsGivenDevicePathsInsideTheStorageOnly) {
  TempDir data;
  const desktop::DataDirectory directory(data.path());
  const auto storage = desktop::CreateDataDirectoryStorage(directory, "com.vantrel.kelo2");
  const AddressCase& c = GetParam();
  const auto result = PlayableAddress(c.address, storage.get());
  if (!c.played) {
    ASSERT_TRUE(std::holds_alternative<RefusedAddress>(result)) << std::get<std::string>(result);
    EXPECT_NE(std::get<RefusedAddress>(result).reason.find(c.reason), std::string::npos)
        << std::get<RefusedAddress>(result).reason;
    return;
  }
  ASSERT_TRUE(std::holds_alternative<std::string>(result)) << std::get<RefusedAddress>(result).reason;
  const std::string expected = c.address[0] == '/' ? (data.path() / c.played).string() : std::string(c.played);
  EXPECT_EQ(std::get<std::string>(result), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PlayableAddressTest,
    ::testing::Values(
        AddressCase{"Http", "http://127.0.0.1:8000/v.mp4", "http://127.0.0.1:8000/v.mp4", nullptr},
        AddressCase{"HttpsAnyCase", "HTTPS://cdn.example/v.mp4", "HTTPS://cdn.example/v.mp4", nullptr},
        AddressCase{"File", "file:///media/v.mp4", "file:///media/v.mp4", nullptr},
        AddressCase{"SharedStorage", "/sdcard/Movies/v.mp4", "sdcard/Movies/v.mp4", nullptr},
        AddressCase{"EmulatedStorage", "/storage/emulated/0/Movies/v.mp4", "sdcard/Movies/v.mp4", nullptr},
        AddressCase{"OutsideTheStorage", "/etc/passwd", nullptr, "outside the device storage"},
        AddressCase{"ClimbingOut", "/sdcard/../../etc/passwd", nullptr, "/sdcard/../../etc/passwd"},
        AddressCase{"TheTrainingsDefault",
                    "/storage/emulated/0/Android/data/com.tindral.FernGate/files/internal/345/360_GI_TheRiver.mp4",
                    "sdcard/Android/data/com.tindral.FernGate/files/internal/345/360_GI_TheRiver.mp4", nullptr},
        AddressCase{"AnotherProtocol", "pipe:0", nullptr, "neither a device path nor"},
        AddressCase{"AConcatenation", "concat:/sdcard/a.mp4|/etc/passwd", nullptr, "neither a device path nor"},
        AddressCase{"APartOfAFile", "subfile,,start,0,end,0,,:/etc/passwd", nullptr, "neither a device path nor"},
        AddressCase{"Relative", "movies/v.mp4", nullptr, "neither a device path nor"},
        AddressCase{"Empty", "", nullptr, "neither a device path nor"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayableAddress, WithoutDeviceStorageADevicePathIsRefused) {
  const auto result = PlayableAddress("/sdcard/v.mp4", nullptr);
  ASSERT_TRUE(std::holds_alternative<RefusedAddress>(result));
  EXPECT_NE(std::get<RefusedAddress>(result).reason.find("no device storage"), std::string::npos);
}

}  // namespace
