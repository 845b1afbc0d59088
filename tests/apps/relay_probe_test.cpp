// `vantrel relay probe --apply`: recorded lines go through the client as received text does.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/json.hpp>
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

TEST(RelayProbe, ARelayNeverReachedFailsAfterItsLastReport) {
  const auto run = vantrel::testing::RunVantrel("relay probe --json --url ws://127.0.0.1:1/ws --seconds 2", "", false);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // One report a second, the last at the end.
  std::istringstream lines(run.output);
  std::vector<std::string> reports;
  for (std::string line; std::getline(lines, line);) reports.push_back(line);
  ASSERT_EQ(reports.size(), 2u) << run.output;
  const auto last = boost::json::parse(reports.back()).as_object();
  EXPECT_EQ(last.at("elapsedSeconds"), 2) << reports.back();
  // A retry a second falls due with each report, so the last one can catch the client waiting,
  // trying or just failed; never connected and never receiving.
  const std::string status(last.at("ConnectionStatus").as_string());
  EXPECT_TRUE(status == "disconnected" || status == "connecting" || status == "error") << reports.back();
  EXPECT_GE(last.at("ErrorCount").as_int64(), 1) << reports.back();
  EXPECT_EQ(last.at("ReceivedUpdateCount"), 0) << reports.back();
}

}  // namespace
