// Progress of long work on standard error, redrawn in place on one line.
// Shown only on a terminal, not with --quiet, and only once the work has
// taken a second, so that short runs and redirected runs print nothing.
#ifndef TELLVAR_TOOL_PROGRESS_H
#define TELLVAR_TOOL_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace CLI {
class App;
}

namespace tellvar {

// Adds --quiet (no progress) to a command.
void AddQuietOption(CLI::App* command);

class Progress {
 public:
  enum class Unit { kBytes, kCount };
  // `total` 0 when unknown (no time left then).
  Progress(std::string what, uint64_t total, Unit unit = Unit::kBytes, std::string noun = "");
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(uint64_t done);

 private:
  using Clock = std::chrono::steady_clock;
  std::string what_;
  std::string noun_;
  uint64_t total_;
  Unit unit_;
  Clock::time_point start_;
  Clock::time_point next_;
  bool shown_ = false;
};

// Elapsed time while a single call that reports nothing runs (ImportLogs).
class ElapsedProgress {
 public:
  explicit ElapsedProgress(std::string what);
  ~ElapsedProgress();
  ElapsedProgress(const ElapsedProgress&) = delete;
  ElapsedProgress& operator=(const ElapsedProgress&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace tellvar

#endif
