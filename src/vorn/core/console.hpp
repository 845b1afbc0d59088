#pragma once
// The engine console: every diagnostic line of the system goes through here. The exact
// texts are part of the behaviour, so sinks receive them unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class LogLevel { Info, Warning, Error };
std::string_view ToString(LogLevel level);

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

class Console {
 public:
  void Log(std::string_view message) { Write(LogLevel::Info, message); }
  void LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
  void LogError(std::string_view message) { Write(LogLevel::Error, message); }
  void Write(LogLevel level, std::string_view message);

  void AddSink(ConsoleSink* sink);
  void RemoveSink(ConsoleSink* sink);

 private:
  // Main thread only: other threads hand their reports to the main-thread queue first.
  std::vector<ConsoleSink*> sinks_;
};

// Writes "[level] message" lines to stderr; used by the command-line programs.
class StderrSink final : public ConsoleSink {
 public:
  explicit StderrSink(LogLevel minimum = LogLevel::Info) : minimum_(minimum) {}
  void Write(LogLevel level, std::string_view message) override;

 private:
  LogLevel minimum_;
};

// Keeps every line; tests read it.
class CapturingSink final : public ConsoleSink {
 public:
  struct Line {
    LogLevel level;
    std::string message;
  };
  void Write(LogLevel level, std::string_view message) override;
  const std::vector<Line>& lines() const { return lines_; }
  std::vector<std::string> Messages(LogLevel level) const;
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
};

}  // namespace vorn
