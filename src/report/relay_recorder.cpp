/*
 * Keeps incoming relay text away from slow work by passing it through three batches that trade
 * places. The main thread appends to filling_, Flush() swaps that with handed_, and the writer
 * thread swaps handed_ with writerBatch_ before turning it into JSON lines. lock_ covers the swaps
 * and the results, not the formatting or the disk writes. Close() must run on the main thread,
 * since it ends the writer and then writes the remainder itself, after everything handed over
 * earlier.
 */
#include "report/relay_recorder.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>
#include <system_error>

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "desktop/private_file.hpp"
#include "vorn/core/json_writer.hpp"

namespace vantrel::report {
namespace {

// Room for a few seconds of a 64 Hz relay before a batch has to grow.
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kBatchEntries = 512;
// How often the writer takes a batch: what a killed process can lose at most.
constexpr auto kWriteInterval = std::chrono::milliseconds(100);

// One past the highest N of received-N.jsonl and status-N.jsonl in `folder`.
int NextNumber(const std::filesystem::path& folder) {
  int highest = 0;
  std::error_code ec;
  // Both names count toward one number, so a run's two files match: with received-3.jsonl and
  // status-5.jsonl present, the next run is 6. An empty folder gives 1.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    for (std::string_view prefix : {"received-", "status-"}) {
      if (!name.starts_with(prefix) || !name.ends_with(".jsonl")) continue;
      // The 6 is the length of ".jsonl": "received-12.jsonl" has 17 characters, less 9 and 6
      // leaves the two digits.
      const std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - 6);
      int number = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
      // The whole middle part must be a number, so "status-4b.jsonl" does not count as 4.
      if (error == std::errc() && end == digits.data() + digits.size()) highest = std::max(highest, number);
    }
  }
  return highest + 1;
}

int Open(const std::filesystem::path& file) {
  const int fd = desktop::OpenPrivateFile(file, desktop::OpenMode::Truncate);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + file.string());
  return fd;
}

}  // namespace

RelayRecorder::RelayRecorder(const std::filesystem::path& folder, std::string client, std::string endpoint)
    : client_(std::move(client)), endpoint_(std::move(endpoint)) {
  std::filesystem::create_directories(folder);
  const int number = NextNumber(folder);
  messagesFile_ = folder / fmt::format("received-{}.jsonl", number);
  statusFile_ = folder / fmt::format("status-{}.jsonl", number);
  messagesFd_ = Open(messagesFile_);
  // A constructor that throws gets no destructor call, so the first descriptor has to be closed
  // here.
  try {
    statusFd_ = Open(statusFile_);
  } catch (...) {
    ::close(messagesFd_);
    throw;
  }
  // All three get the room because the swaps move the buffers around: each one becomes filling_ in
  // its turn.
  for (Batch* batch : {&filling_, &handed_, &writerBatch_}) {
    batch->text.reserve(kBatchBytes);
    batch->entries.reserve(kBatchEntries);
  }
  writer_ = std::thread([this] { WriterLoop(); });  // formatting and writing stay off the frame
}

RelayRecorder::~RelayRecorder() { Close(); }

RelayRecorder::Entry& RelayRecorder::Add(Kind kind, std::int64_t epochMs, std::string_view text) {
  // The offset is the text's size before the append below. The returned reference holds only until
  // the next entry is added.
  Entry& entry = filling_.entries.emplace_back(Entry{kind, epochMs, filling_.text.size(), text.size(), text.size(), {}});
  filling_.text.append(text);
  return entry;
}

void RelayRecorder::AddMessage(std::int64_t arrivedAtEpochMs, std::string_view message) {
  Add(Kind::Message, arrivedAtEpochMs, message);
}

void RelayRecorder::AddStatus(std::int64_t atEpochMs, const RelayClientStatus& status) {
  Entry& entry = Add(Kind::Status, atEpochMs, status.connectionStatus);
  // The error follows the status directly and split stays put: "Open" and "timeout" give length 11
  // and split 4.
  filling_.text.append(status.lastError);
  entry.length += status.lastError.size();
  entry.counts[0] = status.errorCount;
  entry.counts[1] = status.reconnectAttemptCount;
  entry.counts[2] = status.receivedUpdateCount;
}

void RelayRecorder::Flush() {
  if (filling_.entries.empty() || closed_) return;
  // Never wait here: while the writer holds the lock (for a swap) the batch keeps filling.
  std::unique_lock guard(lock_, std::try_to_lock);
  // Swapping while handed_ still has entries would bring the older batch back into filling_ and
  // let newer messages reach the file first.
  if (!guard || !handed_.entries.empty()) return;
  std::swap(filling_, handed_);
}

void RelayRecorder::Close() {
  if (closed_) return;
  {
    // Set under the lock so that the writer cannot check closing_, miss the change and then sleep
    // through the notification.
    std::lock_guard guard(lock_);
    closing_ = true;
  }
  wake_.notify_one();
  // The writer's last pass takes handed_, so the older batch is on file before filling_ is
  // written. After the join, this thread may use the line buffers too.
  writer_.join();
  closed_ = true;
  // The writer has written what it was handed; the rest is written from here.
  Write(filling_);
  filling_.Clear();
  for (int fd : {messagesFd_, statusFd_}) {
    if (::fdatasync(fd) != 0 && writeError_.empty()) writeError_ = std::strerror(errno);
    ::close(fd);
  }
}

std::int64_t RelayRecorder::messagesWritten() const {
  std::lock_guard guard(lock_);
  return written_;
}

std::string RelayRecorder::writeError() const {
  std::lock_guard guard(lock_);
  return writeError_;
}

void RelayRecorder::WriterLoop() {
  for (;;) {
    bool closing = false;
    {
      // Woken by the clock rather than by every hand-over: a wake-up per frame would cost
      // the frame a system call.
      std::unique_lock guard(lock_);
      wake_.wait_for(guard, kWriteInterval, [&] { return closing_; });
      closing = closing_;
      // writerBatch_ was cleared in the previous round, so handed_ comes out empty, which is what
      // Flush() waits to see.
      std::swap(handed_, writerBatch_);
    }
    if (!writerBatch_.entries.empty()) Write(writerBatch_);
    writerBatch_.Clear();
    if (closing) return;
  }
}

void RelayRecorder::Write(const Batch& batch) {
  messageLines_.clear();
  statusLines_.clear();
  std::int64_t messages = 0;
  for (const Entry& entry : batch.entries) {
    const std::string_view text(batch.text.data() + entry.offset, entry.length);
    if (entry.kind == Kind::Message) {
      // The lines of a relay recording: "sentAtEpochMs" is the arrival time on this side.
      vorn::AppendJson(messageLines_, boost::json::object{{"sentAtEpochMs", entry.epochMs}, {"message", text}});
      messageLines_ += '\n';
      ++messages;
      continue;
    }
    vorn::AppendJson(statusLines_, boost::json::object{{"epochMs", entry.epochMs},
                                                               {"client", client_},
                                                               {"endpoint", endpoint_},
                                                               {"ConnectionStatus", text.substr(0, entry.split)},
                                                               {"ErrorCount", entry.counts[0]},
                                                               {"ReconnectAttemptCount", entry.counts[1]},
                                                               {"ReceivedUpdateCount", entry.counts[2]},
                                                               {"LastError", text.substr(entry.split)}});
    statusLines_ += '\n';
  }
  const bool messagesOk = desktop::WriteFully(messagesFd_, messageLines_);
  // Kept at once, because the second write may change errno before the message is made.
  const int messagesErrno = errno;
  const bool statusOk = desktop::WriteFully(statusFd_, statusLines_);
  // Taken only after both writes, so a slow disk does not make Flush() miss its try_lock.
  std::lock_guard guard(lock_);
  if (messagesOk) written_ += messages;
  if (writeError_.empty() && !messagesOk) writeError_ = messagesFile_.string() + ": " + std::strerror(messagesErrno);
  if (writeError_.empty() && !statusOk) writeError_ = statusFile_.string() + ": " + std::strerror(errno);
}

}  // namespace vantrel::report
