/*
 * Draws a status line on standard error in two ways: Progress redraws when its caller reports a
 * new amount, ElapsedProgress from a thread of its own that ticks until the object is destroyed.
 * Both pass through Shown and stay silent for kQuietStart. A line that was drawn is erased at the
 * end.
 */
#include "progress.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "os.h"

namespace tellvar {
namespace {

bool quiet = false;

// The terminal is asked about once, but the flag is read at each call, because command line
// parsing sets it later.
bool Shown() {
  static const bool terminal = StandardErrorIsTerminal();
  return terminal && !quiet;
}
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(200);

std::string Amount(double value, Progress::Unit unit) {
  char text[32];
  if (unit == Progress::Unit::kCount) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (value >= 1e9) {
    std::snprintf(text, sizeof text, "%.2f GB", value / 1e9);
  } else if (value >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f kB", value / 1e3);
  }
  return text;
}

// Rounds to the nearest second before choosing units, so 59.6 gives "1 min 00 s" and 3725 gives "1
// h 02 min".
std::string Duration(double seconds) {
  char text[32];
  const long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld s", s);
  }
  return text;
}

void Draw(const std::string& line) {
  // Carriage return, the line, then erase what a longer previous line left.
  std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
  std::fflush(stderr);
}

void Clear() {
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

}  // namespace

void AddQuietOption(CLI::App* command) {
  command->add_flag("--quiet", quiet, "No progress on standard error");
}

Progress::Progress(std::string what, uint64_t total, Unit unit, std::string noun)
    : what_(std::move(what)), noun_(std::move(noun)), total_(total), unit_(unit) {
  start_ = Clock::now();
  next_ = start_ + kQuietStart;
}

Progress::~Progress() {
  if (shown_) Clear();
}

void Progress::Update(uint64_t done) {
  const Clock::time_point now = Clock::now();
  if (now < next_ || !Shown()) return;
  next_ = now + kRedraw;
  shown_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string noun = noun_.empty() ? "" : " " + noun_;
  std::string line = what_ + ": " + Amount(static_cast<double>(done), unit_);
  if (total_ > 0) line += " of " + Amount(static_cast<double>(total_), unit_);
  line += noun + ", " + Amount(rate, unit_) + noun + "/s";
  // The unsigned subtraction would wrap if done passed total_, so the estimate is then left out.
  // With 30 MB of 90 MB done in 10 s, the rate is 3 MB/s and 20 s are left.
  if (total_ > 0 && rate > 0 && done <= total_) {
    line += ", " + Duration(static_cast<double>(total_ - done) / rate) + " left";
  }
  Draw(line);
}

ElapsedProgress::ElapsedProgress(std::string what) {
  if (!Shown()) return;
  thread_ = std::thread([this, what = std::move(what)] {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    bool shown = false;
    // True means done_ was set within the first second, and nothing is drawn. Waiting releases the
    // mutex, so the destructor can set the flag.
    if (!stop_.wait_for(lock, kQuietStart, [this] { return done_; })) {
      do {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Draw(what + ": " + Duration(seconds));
        shown = true;
      } while (!stop_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; }));
    }
    if (shown) Clear();
  });
}

ElapsedProgress::~ElapsedProgress() {
  if (!thread_.joinable()) return;
  {
    // Under the mutex, the change cannot fall between the worker's test of done_ and its wait,
    // where the notification would be missed.
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

}  // namespace tellvar
