// The relay recording a run writes: every message handed over comes back from the relay
// recording reader exactly and in order, whether the writer keeps up or falls behind, and the
// program records a live relay completely, on a normal end and on Ctrl-C.
#include "report/relay_recorder.hpp"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "relay/simulator/replay_file.hpp"

namespace {

using vantrel::relay::simulator::ReadRecording;
using vantrel::relay::simulator::RecordedMessage;
using vantrel::report::RelayClientStatus;
using vantrel::report::RelayRecorder;

std::vector<boost::json::object> JsonLines(const std::filesystem::path& file) {
  std::vector<boost::json::object> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(boost::json::parse(line).as_object());
  return lines;
}

std::vector<RecordedMessage> Read(const std::filesystem::path& file) {
  std::vector<std::string> problems;
  auto messages = ReadRecording(file, problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  return messages;
}

TEST(RelayRecorder, WritesEveryMessageExactlyWhetherTheWriterKeepsUpOrNot) {
  TempDir dir;
  const std::vector<std::string> odd = {
      R"({"srl":"S","values":[{"bv":"2048"}]})", "not json at all {", "quote \" backslash \\ tab \t end",
      "text in \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA and an emoji \xF0\x9F\x98\x80", ""};
  std::vector<RecordedMessage> sent;
  {
    RelayRecorder recorder(dir.path(), "Relay", "ws://127.0.0.1:1/ws");
    // Frames of one to a few hundred messages, so that some batches are handed over while the
    // writer is still busy and keep filling.
    std::int64_t at = 1'800'000'000'000;
    for (int frame = 0; frame < 300; ++frame) {
      const int count = frame % 50 == 0 ? 400 : 1 + frame % 3;
      for (int i = 0; i < count; ++i, ++at) {
        sent.push_back({at, i < static_cast<int>(odd.size()) && frame % 7 == 0 ? odd[static_cast<std::size_t>(i)]
                                                                            : "message " + std::to_string(at)});
        recorder.AddMessage(at, sent.back().message);
      }
      recorder.Flush();
    }
    recorder.Close();
    EXPECT_EQ(recorder.messagesWritten(), static_cast<std::int64_t>(sent.size()));
    EXPECT_EQ(recorder.writeError(), "");
  }
  const auto back = Read(dir / "received-1.jsonl");
  ASSERT_EQ(back.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(back[i].sentAtEpochMs, sent[i].sentAtEpochMs) << i;
    EXPECT_EQ(back[i].message, sent[i].message) << i;
  }
}

TEST(RelayRecorder, NumbersOnFromEarlierRecordingsAndWritesStatusLines) {
  TempDir dir;
  std::ofstream(dir / "received-4.jsonl") << "";
  RelayRecorder recorder(dir.path(), "VantrelRelay", "ws://127.0.0.1:8080/ws");
  EXPECT_EQ(recorder.messagesFile().filename(), "received-5.jsonl");
  EXPECT_EQ(recorder.statusFile().filename(), "status-5.jsonl");
  recorder.AddStatus(10, RelayClientStatus{"connecting", 0, 1, 0, ""});
  recorder.Flush();
  recorder.AddMessage(15, "{}");
  recorder.AddStatus(20, RelayClientStatus{"disconnected", 2, 3, 7, "WebSocketError: \"gone\""});
  recorder.Close();
  recorder.Close();

  const auto status = JsonLines(recorder.statusFile());
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].at("epochMs"), 10);
  EXPECT_EQ(status[0].at("client"), "VantrelRelay");
  EXPECT_EQ(status[0].at("endpoint"), "ws://127.0.0.1:8080/ws");
  EXPECT_EQ(status[0].at("ConnectionStatus"), "connecting");
  EXPECT_EQ(status[0].at("ReconnectAttemptCount"), 1);
  EXPECT_EQ(status[1].at("ConnectionStatus"), "disconnected");
  EXPECT_EQ(status[1].at("ErrorCount"), 2);
  EXPECT_EQ(status[1].at("ReceivedUpdateCount"), 7);
  EXPECT_EQ(status[1].at("LastError"), "WebSocketError: \"gone\"");
  EXPECT_EQ(Read(recorder.messagesFile()).size(), 1u);
}

// A run against the relay simulator, which records what it sends: what the run recorded is an
// unbroken stretch of that, message for message, up to the run's end.
class LiveRecording : public ::testing::TestWithParam<bool> {};

TEST_P(LiveRecording, HoldsEveryMessageTheRelaySentWhileConnected) {
  const bool interrupt = GetParam();
  TempDir dir;
  const std::string vantrel = std::string(VANTREL_BINARY_DIR) + "/apps/vantrel/vantrel";
  const std::string run = vantrel + " run test_relay --real-time --no-progress --data-dir " + (dir / "data").string() +
                          " --relay \"$url\"";
  const std::string script =
      "cd " + dir.path().string() + "\n" + vantrel +
      " relay serve --port 0 --seconds 20 --record sent.jsonl >serve.log 2>&1 & server=$!\n"
      "for i in $(seq 200); do url=$(grep -o -m1 'ws://127.0.0.1:[0-9]*/ws' serve.log) && break; sleep 0.05; done\n" +
      // Ctrl-C once the run has recorded three seconds' worth, however long it took to start.
      (interrupt ? run + " --seconds 20 >run.log 2>&1 & pid=$!\n"
                         "for i in $(seq 600); do [ \"$(cat data/relay/received-1.jsonl 2>/dev/null | wc -l)\" -ge 190 ] && break;"
                         " sleep 0.05; done\n"
                         "kill -INT $pid; wait $pid; echo $? >code\n"
                 : run + " --seconds 3 >run.log 2>&1; echo $? >code\n") +
      "kill $server; wait $server\n";
  ASSERT_EQ(std::system(("bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "'").c_str()), 0);
  std::string code;
  std::ifstream(dir / "code") >> code;
  EXPECT_EQ(code, interrupt ? "130" : "0");

  const auto sent = Read(dir / "sent.jsonl");
  const auto received = Read(dir / "data/relay/received-1.jsonl");
  ASSERT_GT(received.size(), 100u);  // three seconds at 65 messages a second
  std::size_t first = 0;
  while (first < sent.size() && sent[first].message != received.front().message) ++first;
  ASSERT_LT(first + received.size(), sent.size() + 1);
  for (std::size_t i = 0; i < received.size(); ++i) ASSERT_EQ(received[i].message, sent[first + i].message) << i;
  for (std::size_t i = 0; i < received.size(); ++i) {
    // Arrival and sending on this machine's wall clock: arrival never before the send (the
    // simulator stamps before it sends), and close after it.
    EXPECT_GE(received[i].sentAtEpochMs, sent[first + i].sentAtEpochMs) << i;
    EXPECT_LT(received[i].sentAtEpochMs, sent[first + i].sentAtEpochMs + 500) << i;
  }

  const auto status = JsonLines(dir / "data/relay/status-1.jsonl");
  ASSERT_GE(status.size(), 3u);  // at the start, on connecting, at the end
  EXPECT_EQ(status.front().at("client"), "Relay");
  EXPECT_EQ(status.back().at("ConnectionStatus"), "connected");
  // The end line has the client's counts at the end, though the scene was gone by then: every
  // message the simulator sent is an update.
  EXPECT_EQ(status.back().at("ReceivedUpdateCount").as_int64(), static_cast<std::int64_t>(received.size()));
  // Nothing the client received in its last frames is missing: the recording reaches to
  // within a few frames of the end.
  EXPECT_LT(status.back().at("epochMs").as_int64() - received.back().sentAtEpochMs, 100);
}

INSTANTIATE_TEST_SUITE_P(EndedBy, LiveRecording, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CtrlC" : "TimeLimit"; });

}  // namespace
