#pragma once
// Records what one relay client received during a run, for the session report and exports:
//   relay/received-N.jsonl  every text message with its arrival time, in the relay recording
//                           format (relay/simulator/replay_file.hpp), so it also replays;
//   relay/status-N.jsonl    the client's connection status, error and reconnect counts, one
//                           line at the start, one per change and one at the end.
// Both are written by a writer thread: the client's tap (main thread, inside a frame) only
// copies the text into a preallocated batch, Flush() between frames hands the batch over
// (without waiting), and the writer takes it within 100 ms, so neither a slow disk nor
// formatting ever costs the frame. Close() writes what is left and syncs both files; nothing
// handed to Add is lost on a normal end or an interrupt.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::report {

struct RelayClientStatus {
  std::string connectionStatus;
  std::int32_t errorCount = 0;
  std::int32_t reconnectAttemptCount = 0;
  std::int32_t receivedUpdateCount = 0;
  std::string lastError;
};

class RelayRecorder {
 public:
  // Opens both files as received-N / status-N under `folder`, N one past the highest there
  // already. `client` and `endpoint` go into every status line. Throws std::system_error when
  // the files cannot be created.
  RelayRecorder(const std::filesystem::path& folder, std::string client, std::string endpoint);
  ~RelayRecorder();
  RelayRecorder(const RelayRecorder&) = delete;
  RelayRecorder& operator=(const RelayRecorder&) = delete;

  // Main thread. No allocation once the batch has held this much.
  void AddMessage(std::int64_t arrivedAtEpochMs, std::string_view message);
  void AddStatus(std::int64_t atEpochMs, const RelayClientStatus& status);
  // Main thread, between frames: hands the batch to the writer unless the writer has not yet
  // taken the previous one (the batch then keeps filling). Never waits.
  void Flush();
  // Hands over the rest, waits for the writer and syncs the files. Safe to call twice.
  void Close();

  const std::filesystem::path& messagesFile() const { return messagesFile_; }
  const std::filesystem::path& statusFile() const { return statusFile_; }
  // Messages written so far (after Close: all of them).
  std::int64_t messagesWritten() const;
  // The first write failure, empty when there was none.
  std::string writeError() const;

 private:
  enum class Kind : std::uint8_t { Message, Status };
  struct Entry {
    Kind kind;
    std::int64_t epochMs;
    std::size_t offset;  // into Batch::text: the message, or the status and last error
    std::size_t length;
    std::size_t split;   // a status: where its last error starts
    std::int32_t counts[3];  // a status: errors, reconnect attempts, updates
  };
  struct Batch {
    std::string text;
    std::vector<Entry> entries;
    void Clear() {
      text.clear();
      entries.clear();
    }
  };

  Entry& Add(Kind kind, std::int64_t epochMs, std::string_view text);
  void WriterLoop();
  void Write(const Batch& batch);

  std::filesystem::path messagesFile_;
  std::filesystem::path statusFile_;
  std::string client_;
  std::string endpoint_;
  int messagesFd_ = -1;
  int statusFd_ = -1;

  Batch filling_;  // main thread only

  // Guards the hand-over between the main thread and the writer thread.
  mutable std::mutex lock_;
  std::condition_variable wake_;
  Batch handed_;  // waiting for the writer; empty once it has taken it
  bool closing_ = false;
  std::int64_t written_ = 0;
  std::string writeError_;

  Batch writerBatch_;         // writer thread only
  std::string messageLines_;  // writer thread only
  std::string statusLines_;   // writer thread only
  std::thread writer_;        // so that writing and formatting stay off the frame
  bool closed_ = false;
};

}  // namespace vantrel::report
