#include "desktop/host/data_directory.hpp"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"

namespace desktop {
namespace {

unsigned Mode(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(DataDirectory, KeepsThePermissionsOfWhatIsThereAndMakesWhatItCreatesPrivate) {
  TempDir dir;
  const auto shared = dir / "shared";
  std::filesystem::create_directories(shared / "telemetry");
  ::chmod(shared.c_str(), 0755);
  ::chmod((shared / "telemetry").c_str(), 02775);

  const DataDirectory data(shared);
  EXPECT_EQ(Mode(shared), 0755u);
  EXPECT_EQ(Mode(shared / "telemetry"), 02775u);
  for (const auto& part : {data.sharedPrefs(), data.sharedStorage(), data.privateFiles()}) EXPECT_EQ(Mode(part), 0700u) << part;

  // Every level it has to make, parents included.
  const DataDirectory fresh(dir / "new" / "nested");
  EXPECT_EQ(Mode(dir / "new"), 0700u);
  EXPECT_EQ(Mode(dir / "new" / "nested"), 0700u);
}

TEST(DataDirectory, AFileInTheWayIsAnError) {
  TempDir dir;
  std::ofstream(dir / "taken") << "not a folder";
  EXPECT_THROW(DataDirectory(dir / "taken"), std::filesystem::filesystem_error);
  EXPECT_THROW(DataDirectory(dir / "taken" / "below"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace desktop
