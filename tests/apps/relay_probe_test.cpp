// `vantrel relay probe --apply`: recorded lines go through the client as received text does.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../support/vantrel_program.hpp"

namespace {

TEST(RelayProbeApply, DecodesInvalidUtf8AsTheLiveClientDoes) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("relay_probe_apply_" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\"srl\":\"Caf\xE9\",\"values\":[{\"bv\":\"1\"}]}\n";
  }
  const auto run = vantrel::testing::RunVantrel("relay probe --apply " + file.string() + " --now-ms 1");
  std::filesystem::remove(file);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("\"serial\":\"Caf\uFFFD\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"ParseStatus\":\"ok\""), std::string::npos) << run.output;
}

}  // namespace
